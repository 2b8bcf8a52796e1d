#pragma once
// Labels, buttons, toggles, input and text fields, option menus, radio and check groups.
//
// Texts set by the program come back from getString() byte for byte until the user edits them;
// text typed by the user comes back as UTF-8.

#include "toolkit/base.h"

// A text label: WSNlabelString.
class WSCvlabel : public WSCbase {
  public:
    WSCvlabel(WSCbase* parent, const char* instance_name);
    const char* getClassName() const override { return "WSCvlabel"; }

  protected:
    std::unique_ptr<wsi::Peer> createPeer() override;
    bool acceptsProperty(std::string_view name) const override;
    void propertyChanged(std::string_view name, const WSCvariant& value) override;
    bool isKindOf(std::string_view name) const override;
};

// A push button: pressing it runs its activate procedures (trigger 2).
class WSCvbtn : public WSCvlabel {
  public:
    WSCvbtn(WSCbase* parent, const char* instance_name);
    const char* getClassName() const override { return "WSCvbtn"; }

  protected:
    std::unique_ptr<wsi::Peer> createPeer() override;
    bool isKindOf(std::string_view name) const override;
};

// A check box. A user click runs value change (trigger 3); setStatus and WSNvalue run nothing.
class WSCvtoggle : public WSCvlabel {
  public:
    WSCvtoggle(WSCbase* parent, const char* instance_name);
    const char* getClassName() const override { return "WSCvtoggle"; }
    WSCbool getStatus() const;
    void setStatus(WSCbool on);

  protected:
    std::unique_ptr<wsi::Peer> createPeer() override;
    bool acceptsProperty(std::string_view name) const override;
    void propertyChanged(std::string_view name, const WSCvariant& value) override;
    bool currentProperty(std::string_view name, WSCvariant& value) const override;
    bool isKindOf(std::string_view name) const override;
};

// An option menu. WSNmenuItems: "label:value:procedure instance name" entries separated by commas
// (missing value: the entry's position; missing name: none). WSNvalue is the chosen item's value.
// When the user chooses an item whose value differs from the current value, the option sets the
// value, runs value change (trigger 3), then runs execProcedure(item's instance name) if it has
// one. Choosing the current item runs nothing. A program set of WSNvalue runs nothing and shows
// the label of the item with that value, or keeps the label shown when no item has it.
class WSCoption : public WSCvlabel {
  public:
    WSCoption(WSCbase* parent, const char* instance_name);
    const char* getClassName() const override { return "WSCoption"; }
    long getValue() const { return getProperty(WSNvalue); }

    // Internal: the user's choice of item `index` (counted from 0).
    void chooseItem(long index);

  protected:
    std::unique_ptr<wsi::Peer> createPeer() override;
    bool acceptsProperty(std::string_view name) const override;
    void propertyChanged(std::string_view name, const WSCvariant& value) override;
    bool currentProperty(std::string_view name, WSCvariant& value) const override;
    bool isKindOf(std::string_view name) const override;
    void initializeDefaults() override;
};

// A one-line input field: WSNlabelString (text), WSNmaxLength (the most characters the user can
// type; a text set by the program is shown whole), WSNenableFep (0: input method off). Setting
// WSNlabelString runs value change (trigger 3) once before returning, also when the text does not
// change; every user edit runs it once.
class WSCvifield : public WSCbase {
  public:
    WSCvifield(WSCbase* parent, const char* instance_name);
    const char* getClassName() const override { return "WSCvifield"; }
    // The text as bytes: exactly the bytes last set by the program while the user has not edited
    // it since, else the widget's text in UTF-8.
    WSCstring getString() const;

  protected:
    std::unique_ptr<wsi::Peer> createPeer() override;
    bool acceptsProperty(std::string_view name) const override;
    void propertyChanged(std::string_view name, const WSCvariant& value) override;
    bool currentProperty(std::string_view name, WSCvariant& value) const override;
    bool isKindOf(std::string_view name) const override;
};

// A display-only field (no frame, takes no typing) that is a WSCvifield. After each set it shows
// the start of its text.
class WSCvkslabel : public WSCvifield {
  public:
    WSCvkslabel(WSCbase* parent, const char* instance_name);
    const char* getClassName() const override { return "WSCvkslabel"; }

  protected:
    std::unique_ptr<wsi::Peer> createPeer() override;
    bool isKindOf(std::string_view name) const override;
};

// A multi-line text field: WSNlabelString, WSNdisplayOnly, WSNenableInput (0: takes no typing).
// Setting the text runs value change once; every user edit runs it once.
class WSCtextField : public WSCbase {
  public:
    WSCtextField(WSCbase* parent, const char* instance_name);
    const char* getClassName() const override { return "WSCtextField"; }
    // As WSCvifield::getString; line ends typed by the user come back as LF.
    WSCstring getString() const;

  protected:
    std::unique_ptr<wsi::Peer> createPeer() override;
    bool acceptsProperty(std::string_view name) const override;
    void propertyChanged(std::string_view name, const WSCvariant& value) override;
    bool currentProperty(std::string_view name, WSCvariant& value) const override;
    bool isKindOf(std::string_view name) const override;
};

// A titled group (WSNtitleString) of toggles, one per item of WSNmenuItems ("Hot,Warm,Cold").
// WSNvalue is a bit set: bit i-1 for item i being on. A user toggle updates the value and runs
// value change; a program set of WSNvalue updates the toggles and runs nothing. The items are real
// WSCvtoggle children, listed by getAllChildren.
class WSCradioGroup : public WSCbase {
  public:
    WSCradioGroup(WSCbase* parent, const char* instance_name);
    const char* getClassName() const override { return "WSCradioGroup"; }
    // Item `index`, counted from 0; null when there is none.
    WSCvtoggle* getItem(long index) const;
    long getItemNum() const { return static_cast<long>(items_.size()); }

    // Internal: item `index` (counted from 0) was just clicked by the user; a radio group turns
    // the others off. Updates WSNvalue and runs value change.
    void toggleItem(long index);

  protected:
    std::unique_ptr<wsi::Peer> createPeer() override;
    bool acceptsProperty(std::string_view name) const override;
    void propertyChanged(std::string_view name, const WSCvariant& value) override;
    bool currentProperty(std::string_view name, WSCvariant& value) const override;
    bool isKindOf(std::string_view name) const override;
    // A radio group keeps one item on; a check group any number.
    virtual bool exclusive() const { return true; }

  private:
    friend struct WSCradioGroupAccess;
    std::vector<WSCvtoggle*> items_;
};

// A group of independent check boxes.
class WSCcheckGroup : public WSCradioGroup {
  public:
    WSCcheckGroup(WSCbase* parent, const char* instance_name);
    const char* getClassName() const override { return "WSCcheckGroup"; }

  protected:
    bool isKindOf(std::string_view name) const override;
    bool exclusive() const override { return false; }
};
