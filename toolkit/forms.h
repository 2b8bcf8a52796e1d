#pragma once
// Containers: plain forms, titled forms, split forms and page forms.

#include "toolkit/base.h"

// A plain container with anchored children. WSNshadowType -1 draws no border.
class WSCform : public WSCbase {
  public:
    WSCform(WSCbase* parent, const char* instance_name);
    const char* getClassName() const override { return "WSCform"; }

  protected:
    std::unique_ptr<wsi::Peer> createPeer() override;
    bool isKindOf(std::string_view name) const override;
};

// A container with a title (WSNtitleString) and a frame.
class WSCtform : public WSCbase {
  public:
    WSCtform(WSCbase* parent, const char* instance_name);
    const char* getClassName() const override { return "WSCtform"; }

  protected:
    std::unique_ptr<wsi::Peer> createPeer() override;
    bool acceptsProperty(std::string_view name) const override;
    void propertyChanged(std::string_view name, const WSCvariant& value) override;
    bool isKindOf(std::string_view name) const override;
};

// A split form: its children, in creation order, become its panes and fill them. WSNbarValue
// gives the bar positions in pixels ("200,600"), WSNorientation 0 stacks the panes (otherwise side
// by side), WSNbarWidth the bar thickness, WSNmargin is accepted (always 0).
class WSCsform : public WSCbase {
  public:
    WSCsform(WSCbase* parent, const char* instance_name);
    const char* getClassName() const override { return "WSCsform"; }

  protected:
    std::unique_ptr<wsi::Peer> createPeer() override;
    bool acceptsProperty(std::string_view name) const override;
    void propertyChanged(std::string_view name, const WSCvariant& value) override;
    bool isKindOf(std::string_view name) const override;
};

// A page form: a row of tabs (titles from WSNmenuItems, "Index,Bookmark,Jump") over pages. A child
// belongs to the page given by its WSNuserValue, counted from 1. WSNvalue is the current page,
// counted from 0. When the user chooses a tab, the current one included, the form sets WSNvalue,
// shows that page and runs its value-change procedures; a program set of WSNvalue runs nothing.
// Switching pages leaves the children's own WSNvis untouched.
class WSCindexForm : public WSCbase {
  public:
    WSCindexForm(WSCbase* parent, const char* instance_name);
    const char* getClassName() const override { return "WSCindexForm"; }

    // Internal: the user's choice of a tab (the tests' choose_tab uses the Qt tab bar instead).
    void chooseTab(long page);

  protected:
    std::unique_ptr<wsi::Peer> createPeer() override;
    bool acceptsProperty(std::string_view name) const override;
    void propertyChanged(std::string_view name, const WSCvariant& value) override;
    bool isKindOf(std::string_view name) const override;
    void childPropertyChanged(WSCbase* child, std::string_view name) override;
};
