#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The album grid's adaptive columns: as many as fit at least 120 wide with 20 between them, each
// widened up to 160 while room is left; the columns are centred as one block in the width given.
class AlbumGridLayout : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY changed)
    Q_PROPERTY(int columnCount READ columnCount NOTIFY changed)
    Q_PROPERTY(double columnWidth READ columnWidth NOTIFY changed)
    Q_PROPERTY(double cellWidth READ cellWidth NOTIFY changed)
    Q_PROPERTY(double leadingInset READ leadingInset NOTIFY changed)
    Q_PROPERTY(double spacing READ spacing CONSTANT)

public:
    static constexpr double minimumColumnWidth = 120;
    static constexpr double maximumColumnWidth = 160;
    static constexpr double columnSpacing = 20;

    struct Columns
    {
        int count = 1;
        double width = 0;
        // From the leading edge of the width given to the first column.
        double leadingInset = 0;
    };
    static Columns columnsFor(double availableWidth);

    explicit AlbumGridLayout(QObject *parent = nullptr);

    double availableWidth() const { return m_availableWidth; }
    void setAvailableWidth(double width);
    int columnCount() const { return m_columns.count; }
    double columnWidth() const { return m_columns.width; }
    // One column and the gap after it: the step from one column to the next.
    double cellWidth() const { return m_columns.width + columnSpacing; }
    double leadingInset() const { return m_columns.leadingInset; }
    double spacing() const { return columnSpacing; }

signals:
    void changed();

private:
    double m_availableWidth = 0;
    Columns m_columns = columnsFor(0);
};
