#pragma once
// Top-level windows and dialogs.

#include "toolkit/base.h"

// A top-level window. WSNtitleString, WSNexit (default 1: hiding or closing the window ends the
// program), WSNtitleBar (6: bare window without frame), WSNbackPixmap (file looked up in the
// working directory, then beside the executable; painted tiled; missing leaves the back colour),
// WSNindicatorOn (accepted, ignored). Hidden until WSNvis 1.
class WSCmainWindow : public WSCbase {
  public:
    WSCmainWindow(WSCbase* parent, const char* instance_name);
    const char* getClassName() const override { return "WSCmainWindow"; }

  protected:
    std::unique_ptr<wsi::Peer> createPeer() override;
    bool acceptsProperty(std::string_view name) const override;
    void propertyChanged(std::string_view name, const WSCvariant& value) override;
    bool isKindOf(std::string_view name) const override;
    void initializeDefaults() override;
};

// A dialog with OK / NO / Cancel buttons along its bottom 40 pixels (WSNok, WSNno, WSNcancel
// show or hide each). Non-modal when shown through WSNvis.
//   OK:     status := 1, runs the activate procedures, then status := 0 if the dialog is still
//           visible. Never hides the dialog.
//   NO:     status := 2, runs the activate procedures.
//   Cancel: status := 0, runs the activate procedures, hides the dialog. Escape and the window's
//           close button are Cancel. Return presses nothing.
class WSCbaseDialog : public WSCbase {
  public:
    WSCbaseDialog(WSCbase* parent, const char* instance_name);
    const char* getClassName() const override { return "WSCbaseDialog"; }
    // The button that closed or confirmed the dialog: 1 OK, 2 NO, 0 Cancel.
    long getStatus() const { return status_; }
    // Shows the dialog modally and returns the status when it is closed. While it is open the
    // event loop keeps running (timer ticks included).
    virtual long popup();

    // Internal: the button sequences (also used by the tests' press_ok/press_cancel).
    void pressOk();
    void pressNo();
    void pressCancel();

  protected:
    std::unique_ptr<wsi::Peer> createPeer() override;
    bool acceptsProperty(std::string_view name) const override;
    void propertyChanged(std::string_view name, const WSCvariant& value) override;
    bool isKindOf(std::string_view name) const override;
    void initializeDefaults() override;
    void setStatus(long status) { status_ = status; }

  private:
    long status_ = 0;
};

class WSCdialog : public WSCbaseDialog {
  public:
    WSCdialog(WSCbase* parent, const char* instance_name);
    const char* getClassName() const override { return "WSCdialog"; }

  protected:
    bool isKindOf(std::string_view name) const override;
};

// The shared application message box: WSNlabelString (text), WSNok / WSNno / WSNcancel,
// WSNdefaultPosition (1: centred on the screen), WSNtitleString.
class WSCmessageDialog : public WSCbaseDialog {
  public:
    WSCmessageDialog(WSCbase* parent, const char* instance_name);
    const char* getClassName() const override { return "WSCmessageDialog"; }
    // Modal; returns 1 for OK, 0 otherwise. On a box that is already open it only updates the
    // text and returns 0 at once, so waits never nest.
    long popup() override;

  protected:
    std::unique_ptr<wsi::Peer> createPeer() override;
    bool acceptsProperty(std::string_view name) const override;
    void propertyChanged(std::string_view name, const WSCvariant& value) override;
    bool isKindOf(std::string_view name) const override;
};

// The one shared message box, created on first use (after the application exists).
WSCmessageDialog* WSGIappMessageDialog();

// A file or directory selection dialog: WSNdirName (start directory), WSNmaskFileName (filter),
// WSNselectDir (1: chooses a directory), WSNtitleString.
class WSCfileSelect : public WSCbaseDialog {
  public:
    WSCfileSelect(WSCbase* parent, const char* instance_name);
    const char* getClassName() const override { return "WSCfileSelect"; }
    // Modal; returns 1 for OK, 0 otherwise.
    long popup() override;
    // The chosen name, whatever the status: after a cancel, the directory shown last.
    WSCstring getFileName() const;

  protected:
    std::unique_ptr<wsi::Peer> createPeer() override;
    bool acceptsProperty(std::string_view name) const override;
    void propertyChanged(std::string_view name, const WSCvariant& value) override;
    bool isKindOf(std::string_view name) const override;

  private:
    friend struct WSCfileSelectAccess;
    WSCstring file_name_;
};
