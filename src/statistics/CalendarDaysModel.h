#pragma once

#include "ScreenRecords.h"

#include <QAbstractListModel>
#include <QDate>
#include <QList>
#include <QTimeZone>

// The cells of the month calendar, in grid order: each day's number, whether it belongs to the
// month shown, whether it is today, and the cover of its top completed song. A day of a
// neighbouring month never shows its cover.
class CalendarDaysModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        DateRole,
        DayNumberRole,
        InMonthRole,
        IsTodayRole,
        HasCoverRole,
        ShowsCoverRole,
        CoverImageNameRole,
        TopSongRole,
        PlayCountRole,
        NumberToneRole,
        BackdropRole,
    };
    Q_ENUM(Role)

    // How a cell draws its number, first match wins: "faint" outside the month shown, "accent"
    // today, "onCover" over a cover, else "plain".
    static inline const QString faintTone = QStringLiteral("faint");
    static inline const QString accentTone = QStringLiteral("accent");
    static inline const QString onCoverTone = QStringLiteral("onCover");
    static inline const QString plainTone = QStringLiteral("plain");
    // What lies behind the number: "cover" (under a dark layer), "today" (an accent tint) or "clear".
    static inline const QString coverBackdrop = QStringLiteral("cover");
    static inline const QString todayBackdrop = QStringLiteral("today");
    static inline const QString clearBackdrop = QStringLiteral("clear");

    explicit CalendarDaysModel(QObject *parent = nullptr);

    // shownMonth: any day of the month shown; today: the current local day.
    void setDays(const QList<DayItem> &days, QDate shownMonth, QDate today, const QTimeZone &zone);
    // The current day moved on (midnight): only the today marks change.
    void setToday(QDate today);
    int count() const { return int(m_cells.size()); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    struct Cell
    {
        DayItem item;
        QDate day;
    };
    bool inMonth(const Cell &cell) const;
    bool showsCover(const Cell &cell) const;
    QString numberTone(const Cell &cell) const;
    QString backdrop(const Cell &cell) const;

    QList<Cell> m_cells;
    QDate m_shownMonth;
    QDate m_today;
};
