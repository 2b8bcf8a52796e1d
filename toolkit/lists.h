#pragma once
// Lists and tree lists.

#include "toolkit/base.h"

// A list of text rows. Selecting a row (by the user, or by setSelectPos with notify 1) runs the
// item-selected procedures (trigger 35). WSNmultipleSelect 1 lets clicks add rows to the
// selection. A list has no horizontal scroll bar unless WSNhbarVisible is 1, which shows one when
// rows are wider than the list. WSNreverseSelect is accepted.
class WSClist : public WSCbase {
  public:
    WSClist(WSCbase* parent, const char* instance_name);
    const char* getClassName() const override { return "WSClist"; }

    // Inserts a row before `position`; -1 (or a position past the end) appends.
    void addItem(const WSCstring& text, long position = -1);
    // Removes every row; no row stays selected. Runs nothing.
    void delAll();
    // Removes row `position` (ignored when out of range); no row stays selected. Runs nothing.
    void delPos(long position);
    // The text of row `position`; empty when out of range.
    WSCstring getItem(long position) const;
    long getNum() const;
    // Shows the rows added since on screen and redraws the list; without it they show when the
    // event loop runs next.
    void updateList();

    // Selects row `position` (in a single-selection list, only that row) and shows it. With
    // notify 1 it runs the item-selected procedures before returning; with 0 it runs nothing.
    void setSelectPos(long position, long notify = 0);
    // The first selected row in row order, or -1.
    long getSelectedPos() const;
    // The next selected row after `position` in row order, or -1.
    long getSelectedNextPos(long position) const;

    // Per-row item values: for a tree list, item 0 is the open flag of a level-0 row and item 1
    // the row's level; a plain list stores them only.
    void setItemValue(long position, long item, long value);
    long getItemValue(long position, long item) const;
    // Whether row `position` is shown (rows under a closed tree category are not).
    WSCbool isRowShown(long position) const;

    // Internal: the user's click on row `position`.
    void clickRow(long position);

  protected:
    std::unique_ptr<wsi::Peer> createPeer() override;
    bool acceptsProperty(std::string_view name) const override;
    void propertyChanged(std::string_view name, const WSCvariant& value) override;
    bool isKindOf(std::string_view name) const override;
    // Applies the item values to the rows' visibility; a plain list shows every row. Runs once
    // for a batch of changes, when the view is next brought up to date (as the rows are).
    virtual void applyRowState() {}

  private:
    friend struct WSClistAccess;
    std::vector<std::vector<long>> item_values_;
};

// A list of two levels: a level-0 row is a category; the level-1 rows below it are shown only while
// the category is open. Hidden rows keep their numbers and can be selected by program.
// WSNiconVisible is accepted.
class WSCtreeList : public WSClist {
  public:
    WSCtreeList(WSCbase* parent, const char* instance_name);
    const char* getClassName() const override { return "WSCtreeList"; }

  protected:
    std::unique_ptr<wsi::Peer> createPeer() override;
    bool acceptsProperty(std::string_view name) const override;
    bool isKindOf(std::string_view name) const override;
    void applyRowState() override;
};
