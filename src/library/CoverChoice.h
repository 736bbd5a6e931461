#pragma once

#include <optional>
#include <utility>

// Of a file's pictures (front, back, booklet, artist...), the one that becomes its cover: the
// first front cover wherever it stands, else the first picture. Every metadata source chooses
// through it, so that the back cover stored after the front does not become the album's cover.
template <typename Picture>
class CoverChoice
{
public:
    // Offered in the order the file holds them.
    void offer(Picture picture, bool isFrontCover)
    {
        if (!wants(isFrontCover))
            return;
        m_chosen = std::move(picture);
        m_front = isFrontCover;
    }

    // Whether a picture of the kind would be taken: a caller may spare copying one that would not.
    bool wants(bool isFrontCover) const { return !m_front && (!m_chosen || isFrontCover); }
    // A front cover is chosen: no later picture can change the choice.
    bool settled() const { return m_front; }
    const std::optional<Picture> &chosen() const { return m_chosen; }

private:
    std::optional<Picture> m_chosen;
    bool m_front = false;
};
