/*
 * Exposes lyric lines to QML under the roles named in roleNames, with one highlighted row kept
 * apart from the lines. setLines resets the whole model and clears the highlight; setCurrentIndex
 * emits dataChanged for IsCurrentRole on just the old and new rows.
 */
#include "LyricLineListModel.h"

LyricLineListModel::LyricLineListModel(QObject *parent) : QAbstractListModel(parent) {}

int LyricLineListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent has no child rows.
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant LyricLineListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const LyricLine &line = m_lines.at(index.row());
    switch (role) {
    case LineIdRole:
        return line.id;
    case TimestampRole:
        return line.timestamp;
    case Qt::DisplayRole:
    case TextRole:
        return line.text.isEmpty() ? emptyLineText : line.text;
    case IsCurrentRole:
        return index.row() == m_currentIndex;
    default:
        return {};
    }
}

QHash<int, QByteArray> LyricLineListModel::roleNames() const
{
    return {{LineIdRole, "lineId"}, {TimestampRole, "timestamp"}, {TextRole, "text"}, {IsCurrentRole, "isCurrent"}};
}

void LyricLineListModel::setLines(const QList<LyricLine> &lines)
{
    // Compared before the swap, so countChanged fires only when the row count really differs.
    const bool countChanges = lines.size() != m_lines.size();
    beginResetModel();
    m_lines = lines;
    m_currentIndex = -1;
    endResetModel();
    if (countChanges)
        emit countChanged();
}

bool LyricLineListModel::setCurrentIndex(int index)
{
    // Example: with 5 lines, an index of 7 or -3 becomes -1 and clears the highlight.
    if (index < 0 || index >= m_lines.size())
        index = -1;
    if (index == m_currentIndex)
        return false;
    const int previous = m_currentIndex;
    m_currentIndex = index;
    // Either row may be -1 (no highlight before or after), and that row is skipped.
    for (int row : {previous, index}) {
        if (row >= 0)
            emit dataChanged(this->index(row), this->index(row), {IsCurrentRole});
    }
    return true;
}
