/*
 * Keeps a list's row texts and tells a Qt view of changes in batches. append() and clear() only
 * change rows_, with clear() first saving the shown texts in replaced_, and sync() later compares
 * the two against what the view was told of. insert() and erase() sync first, so their one-row
 * notices apply to rows the view already has. Because shown_ and replaced_ describe the last
 * notice, rowCount() and data() agree with it until the next one. After each notice,
 * measure_rows() gives all rows one size from the longest texts.
 */
#include "toolkit/list_rows.h"

#include <algorithm>
#include <array>
#include <utility>

#include "toolkit/peers.h"

namespace wsi {

namespace {

// How many of the rows with the most bytes are measured for the row width. Bytes stand in for
// width; measuring a few of the longest covers rows of wider letters among them.
constexpr std::size_t measured_rows = 8;

}  // namespace

ListRows::ListRows(QObject* parent) : QAbstractListModel(parent) {}

void ListRows::append(std::string text) {
    rows_.push_back(std::move(text));
}

void ListRows::clear() {
    if (!refilled_) {
        replaced_ = std::move(rows_);
        // Rows appended since the last sync were never shown, so they are cut off. A second
        // clear() before a sync keeps the texts saved by the first.
        replaced_.resize(shown_);
        refilled_ = true;
    }
    rows_.clear();
}

void ListRows::insert(std::size_t position, std::string text) {
    sync();
    const int row = static_cast<int>(position);
    beginInsertRows(QModelIndex(), row, row);
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(position), std::move(text));
    shown_ = rows_.size();
    endInsertRows();
    measure_rows();
}

void ListRows::erase(std::size_t position) {
    sync();
    const int row = static_cast<int>(position);
    beginRemoveRows(QModelIndex(), row, row);
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(position));
    shown_ = rows_.size();
    endRemoveRows();
    measure_rows();
}

void ListRows::sync() {
    if (!pending()) {
        return;
    }
    if (!refilled_) {
        // Rows appended only.
        beginInsertRows(QModelIndex(), static_cast<int>(shown_),
                        static_cast<int>(rows_.size()) - 1);
        shown_ = rows_.size();
        endInsertRows();
        measure_rows();
        return;
    }
    // The rows before `prefix` and the last `suffix` rows kept their texts.
    const std::size_t old_count = replaced_.size();
    const std::size_t new_count = rows_.size();
    const std::size_t common = std::min(old_count, new_count);
    std::size_t prefix = 0;
    while (prefix < common && replaced_[prefix] == rows_[prefix]) {
        ++prefix;
    }
    std::size_t suffix = 0;
    // Bounded by common - prefix so the suffix never overlaps the prefix in the shorter list.
    // Example: old a,b,c,d and new a,d give prefix 1 and suffix 1, so rows 1..2 are removed and
    // none are inserted.
    while (suffix < common - prefix &&
           replaced_[old_count - 1 - suffix] == rows_[new_count - 1 - suffix]) {
        ++suffix;
    }
    if (old_count == new_count) {
        refilled_ = false;
        replaced_.clear();
        if (prefix + suffix < new_count) {
            emit dataChanged(index(static_cast<int>(prefix)),
                             index(static_cast<int>(new_count - suffix - 1)));
        }
        measure_rows();
        return;
    }
    const std::size_t old_middle = old_count - prefix - suffix;
    if (old_middle > 0) {
        beginRemoveRows(QModelIndex(), static_cast<int>(prefix),
                        static_cast<int>(prefix + old_middle - 1));
        replaced_.erase(replaced_.begin() + static_cast<std::ptrdiff_t>(prefix),
                        replaced_.begin() + static_cast<std::ptrdiff_t>(prefix + old_middle));
        // The view reads the row count at endRemoveRows(), so shown_ must already match the
        // trimmed replaced_.
        shown_ = replaced_.size();
        endRemoveRows();
    }
    const std::size_t new_middle = new_count - prefix - suffix;
    if (new_middle > 0) {
        beginInsertRows(QModelIndex(), static_cast<int>(prefix),
                        static_cast<int>(prefix + new_middle - 1));
    }
    // Switched after beginInsertRows(), so the view still reads the old rows while it prepares. It
    // is switched before endInsertRows(), so the view then sees the new ones.
    refilled_ = false;
    replaced_.clear();
    shown_ = rows_.size();
    if (new_middle > 0) {
        endInsertRows();
    }
    measure_rows();
}

void ListRows::remeasure() {
    // Made invalid so the next measurement always counts as a change and the view lays the rows
    // out again, even when the width comes out the same.
    row_size_ = QSize();
    measure_rows();
}

void ListRows::measure_rows() {
    if (!measure || shown_ == 0 || pending()) {
        return;
    }
    // The rows with the most bytes, longest first.
    std::array<std::size_t, measured_rows> longest{};
    std::size_t found = 0;
    for (std::size_t row = 0; row < shown_; ++row) {
        const std::size_t size = rows_[row].size();
        if (found == measured_rows && size <= rows_[longest[found - 1]].size()) {
            continue;
        }
        // When the list is full, the new row takes the last, shortest place. The loop then moves
        // it up past shorter rows only, so rows of equal size keep their order.
        std::size_t place = found < measured_rows ? found++ : found - 1;
        while (place > 0 && rows_[longest[place - 1]].size() < size) {
            longest[place] = longest[place - 1];
            --place;
        }
        longest[place] = row;
    }
    // While this is set, data() gives no size hint, so the delegate measures the text itself
    // instead of echoing row_size_.
    measuring_ = true;
    QSize size;
    for (std::size_t i = 0; i < found; ++i) {
        size = size.expandedTo(measure(static_cast<int>(longest[i])));
    }
    measuring_ = false;
    if (size == row_size_) {
        return;
    }
    row_size_ = size;
    // A layout change has the view drop the row size it keeps.
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}

const std::string& ListRows::shown_text(std::size_t row) const {
    // While a refill waits, the view gets the saved texts, so that they match shown_.
    return refilled_ ? replaced_[row] : rows_[row];
}

int ListRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(shown_);
}

QVariant ListRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || static_cast<std::size_t>(index.row()) >= shown_) {
        return QVariant();
    }
    const auto row = static_cast<std::size_t>(index.row());
    switch (role) {
        case Qt::DisplayRole:
            return to_qstring(shown_text(row));
        case Qt::SizeHintRole:
            return measuring_ || !row_size_.isValid() ? QVariant() : QVariant(row_size_);
        case level_role:
            return level_of ? level_of(index.row()) : 0;
        default:
            return QVariant();
    }
}

}  // namespace wsi
