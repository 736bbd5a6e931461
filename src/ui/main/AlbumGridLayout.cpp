/*
 * Works out the album grid's column count, column width and centring inset from the available
 * width, and recomputes and signals only when that width actually changes.
 */
#include "AlbumGridLayout.h"

#include <algorithm>
#include <cmath>

AlbumGridLayout::Columns AlbumGridLayout::columnsFor(double availableWidth)
{
    // A non-finite or negative width counts as 0, which gives one column of width 0.
    const double width = std::isfinite(availableWidth) ? std::max(0.0, availableWidth) : 0.0;
    Columns columns;
    // For 560: (560 + 20) / (120 + 20) is 4.14, so 4 columns of (560 − 3 × 20) / 4 = 125.
    columns.count = std::max(1, int(std::floor((width + columnSpacing) / (minimumColumnWidth + columnSpacing))));
    const double share = (width - (columns.count - 1) * columnSpacing) / columns.count;
    columns.width = std::min(maximumColumnWidth, std::max(0.0, share));
    const double used = columns.count * columns.width + (columns.count - 1) * columnSpacing;
    columns.leadingInset = std::max(0.0, (width - used) / 2);
    return columns;
}

AlbumGridLayout::AlbumGridLayout(QObject *parent) : QObject(parent) {}

void AlbumGridLayout::setAvailableWidth(double width)
{
    if (width == m_availableWidth)
        return;
    m_availableWidth = width;
    m_columns = columnsFor(width);
    emit changed();
}
