#pragma once
// The application object, locale settings and start-up.
//
// A program prepares the toolkit at static initialisation (device layer, init handlers, default
// encoding, instance name, GUI policy) and its `main` is just `return _win_main(argc, argv);`.
// No widget may be created before _win_main runs the init handlers.

#include <functional>
#include <string>
#include <vector>

// The application device: settings and init handlers. A function-local static; usable from any
// static initialiser.
class WSDappDev {
  public:
    // Queues an init handler; _win_main runs them once each, in registration order. The
    // handler's result, if any, is ignored.
    template <typename Result>
    void setInitHandler(Result (*handler)()) {
        addInitHandler([handler] { handler(); });
    }
    void addInitHandler(std::function<void()> handler);

    void setInstanceName(const char* name);
    const char* getInstanceName() const { return instance_name_.c_str(); }
    // GUI policies are recorded only: the look is always Qt's "Fusion" style.
    void setGuiPolicy(long policy, long option);
    void setExtGuiPolicy(const char* policy_name, long option);
    long getGuiPolicy() const { return gui_policy_; }
    const char* getExtGuiPolicy() const { return ext_gui_policy_.c_str(); }

    // The command line as the program received it, program name first. Qt never sees more than
    // the program's name, so options that Qt knows ("-style fusion", "-reverse") stay in it and
    // change nothing else.
    long getArgc() const { return static_cast<long>(argv_.size()); }
    char** getArgv() { return argv_pointers_.data(); }

    // Internal (the start-up code and its tests).
    const std::vector<std::function<void()>>& initHandlers() const { return init_handlers_; }
    void clearInitHandlers() { init_handlers_.clear(); }
    void setArguments(int argc, char** argv);

  private:
    std::vector<std::function<void()>> init_handlers_;
    std::string instance_name_;
    long gui_policy_ = 0;
    std::string ext_gui_policy_;
    std::vector<std::string> argv_;
    std::vector<char*> argv_pointers_{nullptr};
};

WSDappDev* WSGIappDev();

// Locale settings. Encoding 16 is UTF-8, the only encoding this toolkit uses.
class WSClocaleSet {
  public:
    void setDefaultEncoding(long encoding) { default_encoding_ = encoding; }
    long getDefaultEncoding() const { return default_encoding_; }

  private:
    long default_encoding_ = 16;
};

WSClocaleSet* WSGIappLocaleSet();

// Prepares the device layer. Safe at static initialisation; creates nothing.
void WSGFdeviceInitialize();

// Loads the font table: null-terminated entries "height,w,esc,orient,weight,italic,underline,
// strike,charset,out,clip,quality,pitch,face". Entry i becomes font i; the height becomes the
// pixel size (normal weight, fixed-pitch hint), a face unknown to the system becomes the system's
// fixed-pitch font, and font 0 becomes the application font. Returns WS_NO_ERR.
long WSGFloadFontData(const char* const* table);
// Loads the mouse cursor table ("0   IDC_ARROW"): cursor 0 is the standard arrow, which is Qt's
// default, so nothing changes. Returns WS_NO_ERR.
long WSGFloadMouseCursorData(const char* const* table);
// Font i of the loaded table as "face,pixel size" (empty when absent); for tests.
std::string WSGFfontDescription(long font_number);

// The toolkit's entry point: copies argv, creates the QApplication from the program's name alone
// (no argument reaches Qt; QT_QPA_PLATFORM still picks the platform), runs the init handlers in
// registration order, ends the program with one message naming every procedure bound by a name
// that is not registered (toolkit/bindings.h), runs the initialise procedures (trigger 0) of every
// object once in creation order, then the event loop until a window whose WSNexit is 1 is hidden
// or closed. Returns 0.
int _win_main(int argc, char** argv);
