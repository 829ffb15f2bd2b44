/*
 * Serves shared program lines to a list view and measures how wide they are. SetLines swaps in the
 * text with its width and row height, and data then builds strings and size hints from them on
 * request. WidestLine touches no model state, so the width can be worked out beforehand and passed
 * to SetLines.
 */
#include "mainwindow/frame/ProgramListModel.h"

#include <QFontMetrics>
#include <QSize>

#include <algorithm>
#include <array>

void TProgramListModel::SetLines(std::shared_ptr<const TTextLines> lines, int widest, int rowHeight) {
    // All three fields change inside the reset, so a view never combines new lines with the old
    // width or height.
    beginResetModel();
    lines_ = std::move(lines);
    widest_ = widest;
    rowHeight_ = rowHeight;
    endResetModel();
}

int TProgramListModel::rowCount(const QModelIndex &parent) const {
    // A valid parent has no children, as the list is flat.
    return parent.isValid() || !lines_ ? 0 : int(lines_->size());
}

QString TProgramListModel::LineText(int row) const {
    if (!lines_ || row < 0 || size_t(row) >= lines_->size())
        return QString();
    const std::string_view line = (*lines_)[size_t(row)];
    return QString::fromUtf8(line.data(), qsizetype(line.size()));
}

QVariant TProgramListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid())
        return QVariant();
    if (role == Qt::DisplayRole)
        return LineText(index.row());
    // After Clear the height is 0 and no hint is given.
    if (role == Qt::SizeHintRole && rowHeight_ > 0)
        return QSize(widest_ + 2, rowHeight_);
    return QVariant();
}

int TProgramListModel::WidestLine(const QFont &font, const TTextLines &lines) {
    const QFontMetrics metrics(font);
    // Program lines are mostly ASCII: their width is the sum of their characters' advances, taken
    // from a table. The widest of those, and every line with other characters, is measured whole.
    std::array<int, 128> advance{};
    // Control characters keep an advance of 0 in the sums.
    for (int c = 32; c < 127; ++c)
        advance[size_t(c)] = metrics.horizontalAdvance(QChar(c));
    const auto measure = [&](std::string_view line) {
        return metrics.horizontalAdvance(QString::fromUtf8(line.data(), qsizetype(line.size())));
    };
    // Starting at -1 lets even an empty line, whose sum is 0, become the candidate.
    int widest = 0, widestSum = -1;
    size_t widestAscii = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        int sum = 0;
        bool ascii = true;
        for (const char c : line) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte >= 128) {
                ascii = false;
                break;
            }
            sum += advance[byte];
        }
        if (!ascii) {
            widest = std::max(widest, measure(line));
        } else if (sum > widestSum) {
            // Only the first of equally wide lines is kept.
            widestSum = sum;
            widestAscii = i;
        }
    }
    // Skipped when no line was pure ASCII, which also keeps lines[0] from being read in an empty
    // text.
    if (widestSum >= 0)
        widest = std::max({widest, widestSum, measure(lines[widestAscii])});
    return widest;
}
