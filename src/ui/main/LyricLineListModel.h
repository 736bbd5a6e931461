#pragma once

#include "LyricLine.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

// The lines of the lyrics panel, in time order, and which one is highlighted. Replacing the lines
// clears the highlight; moving the highlight touches only the row it leaves and the row it enters.
class LyricLineListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the lyrics panel's model")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        LineIdRole = Qt::UserRole + 1,
        TimestampRole,
        TextRole,      // what the row shows: the words, or a note for a line without words
        IsCurrentRole, // the highlighted line
    };
    Q_ENUM(Role)

    // What a line without words shows.
    static inline const QString emptyLineText = QStringLiteral("♪");

    explicit LyricLineListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_lines.size()); }
    const QList<LyricLine> &lines() const { return m_lines; }
    // The highlighted row, or -1 for none.
    int currentIndex() const { return m_currentIndex; }

    void setLines(const QList<LyricLine> &lines);
    // Answers whether the highlight moved; an index outside the lines means none.
    bool setCurrentIndex(int index);

signals:
    void countChanged();

private:
    QList<LyricLine> m_lines;
    int m_currentIndex = -1;
};
