#pragma once
// The rows of a WSClist as a Qt model. Internal: included only by the toolkit's own sources.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <QAbstractListModel>
#include <QSize>

namespace wsi {

// Holds the list's row texts and tells the view about them in few steps. A list refilled by
// clearing it and appending row after row is shown to the view once, at the next sync(): rows
// that kept their text are left alone, a same-sized refill repaints only the rows that changed,
// and otherwise the rows that differ are removed and inserted in one step each. Until then the
// view keeps showing, consistently, the rows it was last told of.
//
// Every row is one line of one font and gets one size: as high as a row, as wide as the widest
// of the rows with the most bytes, measured by `measure` after each change (a few rows, not all),
// so that the horizontal scroll range reaches the end of the longest row.
class ListRows : public QAbstractListModel {
  public:
    explicit ListRows(QObject* parent);

    const std::vector<std::string>& rows() const { return rows_; }
    // The row texts the program has made; the view learns of them at sync().
    void append(std::string text);
    void clear();
    // Changes shown to the view at once (a sync() runs first).
    void insert(std::size_t position, std::string text);
    void erase(std::size_t position);
    // Tells the view of every change since the last sync; schedules nothing.
    void sync();
    // Whether changes wait for sync().
    bool pending() const { return refilled_ || shown_ != rows_.size(); }

    // The size of `row` as the view's delegate gives it; set by the list's peer.
    std::function<QSize(int row)> measure;
    // The level of `row` for the tree list's indentation (role level_role); null for plain lists.
    std::function<int(int row)> level_of;
    static constexpr int level_role = Qt::UserRole + 1;
    // Measures the rows again (the font or style changed) and has the view lay them out again.
    void remeasure();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

  private:
    const std::string& shown_text(std::size_t row) const;
    void measure_rows();

    std::vector<std::string> rows_;
    // While `refilled_`, the texts the view was last told of; rows_ was cleared since.
    std::vector<std::string> replaced_;
    bool refilled_ = false;
    std::size_t shown_ = 0;  // rows the view was told of
    QSize row_size_;         // invalid: the delegate sizes rows itself
    bool measuring_ = false;
};

}  // namespace wsi
