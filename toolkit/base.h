#pragma once
// WSCbase: the common base of every toolkit object. Properties by name, event procedures bound to
// triggers, the object tree, visibility, sensitivity, anchored geometry and colours.
//
// Life of an object: `new WSCxxx(parent, "instance_name")`, then `initialize()`, then properties
// and procedures. An object belongs to its parent (deleting the parent deletes it); top-level
// windows belong to the toolkit. No Qt type appears here: each object keeps an opaque Qt-side
// peer (toolkit/peers.h, internal).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/core/procedures.h"
#include "toolkit/core/strings.h"

// Property names. Every property an object accepts is one of these; setting or reading any other
// name on an object is a programming error and aborts with a message.
// Common to every object.
inline constexpr char WSNname[] = "WSNname";
inline constexpr char WSNx[] = "WSNx";
inline constexpr char WSNy[] = "WSNy";
inline constexpr char WSNwidth[] = "WSNwidth";
inline constexpr char WSNheight[] = "WSNheight";
inline constexpr char WSNvis[] = "WSNvis";  // visible (stored flag; default 1, windows 0)
inline constexpr char WSNdet[] = "WSNdet";  // sensitive (stored flag; default 1)
inline constexpr char WSNuserValue[] = "WSNuserValue";  // page (from 1) inside a page form
inline constexpr char WSNanchorLeft[] = "WSNanchorLeft";
inline constexpr char WSNanchorRight[] = "WSNanchorRight";
inline constexpr char WSNanchorTop[] = "WSNanchorTop";
inline constexpr char WSNanchorBottom[] = "WSNanchorBottom";
inline constexpr char WSNanchorLeftFlag[] = "WSNanchorLeftFlag";
inline constexpr char WSNanchorRightFlag[] = "WSNanchorRightFlag";
inline constexpr char WSNanchorTopFlag[] = "WSNanchorTopFlag";
inline constexpr char WSNanchorBottomFlag[] = "WSNanchorBottomFlag";
// Colours: "#rrggbb" or a default colour name "DEFn" (n: 7, 11 to 16, 18). Stored and ignored
// on non-visual objects.
inline constexpr char WSNforeColor[] = "WSNforeColor";
inline constexpr char WSNbackColor[] = "WSNbackColor";
inline constexpr char WSNworkBackColor[] = "WSNworkBackColor";
inline constexpr char WSNtopShadowColor[] = "WSNtopShadowColor";
inline constexpr char WSNbottomShadowColor[] = "WSNbottomShadowColor";
inline constexpr char WSNselectColor[] = "WSNselectColor";
inline constexpr char WSNselectForeColor[] = "WSNselectForeColor";
inline constexpr char WSNbarShadowColor[] = "WSNbarShadowColor";
inline constexpr char WSNindicatorColor[] = "WSNindicatorColor";
inline constexpr char WSNshadowType[] = "WSNshadowType";  // -1 no border, 3 etched in
// Texts and values.
inline constexpr char WSNlabelString[] = "WSNlabelString";
inline constexpr char WSNtitleString[] = "WSNtitleString";
inline constexpr char WSNvalue[] = "WSNvalue";
inline constexpr char WSNmenuItems[] = "WSNmenuItems";  // option/check items, page titles
// Windows and dialogs.
inline constexpr char WSNexit[] = "WSNexit";          // hiding/closing ends the program
inline constexpr char WSNtitleBar[] = "WSNtitleBar";  // 6: bare window without a frame
inline constexpr char WSNbackPixmap[] = "WSNbackPixmap";
inline constexpr char WSNindicatorOn[] = "WSNindicatorOn";
inline constexpr char WSNok[] = "WSNok";
inline constexpr char WSNno[] = "WSNno";
inline constexpr char WSNcancel[] = "WSNcancel";
inline constexpr char WSNdefaultPosition[] = "WSNdefaultPosition";
inline constexpr char WSNdirName[] = "WSNdirName";
inline constexpr char WSNmaskFileName[] = "WSNmaskFileName";
inline constexpr char WSNselectDir[] = "WSNselectDir";
// Split forms.
inline constexpr char WSNbarValue[] = "WSNbarValue";        // bar positions, "200,600"
inline constexpr char WSNorientation[] = "WSNorientation";  // 0 stacks the panes
inline constexpr char WSNbarWidth[] = "WSNbarWidth";        // bar thickness
inline constexpr char WSNmargin[] = "WSNmargin";
// Input and text fields.
inline constexpr char WSNmaxLength[] = "WSNmaxLength";
inline constexpr char WSNenableFep[] = "WSNenableFep";  // 0: input method off
inline constexpr char WSNdisplayOnly[] = "WSNdisplayOnly";
inline constexpr char WSNenableInput[] = "WSNenableInput";
// Lists.
inline constexpr char WSNreverseSelect[] = "WSNreverseSelect";
inline constexpr char WSNhbarVisible[] = "WSNhbarVisible";
inline constexpr char WSNmultipleSelect[] = "WSNmultipleSelect";
inline constexpr char WSNiconVisible[] = "WSNiconVisible";
// Timer and sockets.
inline constexpr char WSNinterval[] = "WSNinterval";  // milliseconds
inline constexpr char WSNcont[] = "WSNcont";          // 1 repeat (default), 0 once
inline constexpr char WSNrunning[] = "WSNrunning";
inline constexpr char WSNip[] = "WSNip";
inline constexpr char WSNport[] = "WSNport";
inline constexpr char WSNtimeout[] = "WSNtimeout";    // seconds
inline constexpr char WSNdeadline[] = "WSNdeadline";  // seconds for one whole client request

namespace wsi {
class Peer;  // the Qt-side object behind a WSCbase (toolkit/peers.h)
}

class WSCbase {
  public:
    // `parent` may be null for a top-level window. The object is not usable before initialize().
    WSCbase(WSCbase* parent, const char* instance_name);
    virtual ~WSCbase();
    WSCbase(const WSCbase&) = delete;
    WSCbase& operator=(const WSCbase&) = delete;

    // Creates the peer and applies the class's defaults. Must be called exactly once, right after
    // construction. Returns WS_NO_ERR.
    virtual long initialize();
    bool isInitialized() const { return initialized_; }

    const char* getInstanceName() const { return instance_name_.c_str(); }
    virtual const char* getClassName() const { return "WSCbase"; }
    // Run-time class tests by name, following the class tree: a WSCvkslabel is a WSCvifield.
    // cast() returns this object when it is a `class_name`, else null.
    bool isA(const char* class_name) const { return isKindOf(class_name); }
    void* cast(const char* class_name) { return isKindOf(class_name) ? this : nullptr; }

    WSCbase* getParent() const { return parent_; }
    // Appends every descendant, depth first: each child, then its own descendants, in creation
    // order. Non-visual objects and child dialogs are included. Returns the number appended.
    long getAllChildren(WSClistData& list) const;
    const std::vector<WSCbase*>& children() const { return children_; }

    // Properties by name. Unknown names abort. setProperty returns WS_NO_ERR.
    long setProperty(const char* name, const WSCvariant& value);
    long setPropertyV(const char* name, const WSCvariant& value) {
        return setProperty(name, value);
    }
    WSCvariant getProperty(const char* name) const;

    // WSNvis: shows or hides the object. Runs the visibility-change procedures (trigger 5) before
    // returning, on a change of the stored flag only.
    void setVisible(WSCbool visible) { setProperty(WSNvis, visible); }
    WSCbool getVisible() const { return getProperty(WSNvis); }

    // Binds a procedure. `function` may be null: the procedure is then looked up by
    // `procedure_name` among the registered ones when it first runs. Start-up checks that every
    // such name is registered (toolkit/bindings.h); a binding made later under a name still
    // unknown aborts with a message when it runs. Bindings run in binding order. Returns
    // WS_NO_ERR.
    long addProcedureV(const char* procedure_instance_name, const char* procedure_name,
                       WSCprocedureFunction function, long trigger);
    // Runs, synchronously and in binding order, the procedures bound to `trigger`.
    void execProcedure(long trigger);
    void execProcedure(int trigger) { execProcedure(static_cast<long>(trigger)); }
    // Runs the procedures bound under `procedure_instance_name`, whatever their trigger.
    void execProcedure(const char* procedure_instance_name);

    // The Qt-side peer, or null before initialize() and for pure layer objects.
    wsi::Peer* peer() const { return peer_.get(); }

  protected:
    // ---- Hooks for subclasses (the toolkit's own classes, in toolkit/) ----
    // Creates this object's Qt-side peer; called once by initialize(). The default creates none.
    // A widget class returns a peer holding its QWidget; a non-visual class (timer, sockets) a
    // peer holding its QObject.
    virtual std::unique_ptr<wsi::Peer> createPeer();
    // True when the class accepts property `name`. Overrides accept their own names and chain to
    // their base class.
    virtual bool acceptsProperty(std::string_view name) const;
    // Called by setProperty after the value is stored; overrides act on their own names and
    // chain to their base class for the others.
    virtual void propertyChanged(std::string_view name, const WSCvariant& value);
    // Lets a class report a live value (e.g. a timer's WSNrunning); returns false to let
    // getProperty report the stored value. Overrides chain to their base class.
    virtual bool currentProperty(std::string_view name, WSCvariant& value) const;
    // Class test by name; overrides return true for their own name and chain to the base class.
    virtual bool isKindOf(std::string_view class_name) const { return class_name == "WSCbase"; }
    // Called once by initialize() after the peer exists, to set the class's defaults.
    virtual void initializeDefaults() {}

    // The value last set (or default) for `name`; an empty text variant when never set.
    WSCvariant storedProperty(std::string_view name) const;
    bool hasStoredProperty(std::string_view name) const;
    // Stores a value without calling propertyChanged (for classes that track user input).
    void storeProperty(std::string_view name, const WSCvariant& value);

    // Called on a parent when a child's WSNuserValue or geometry-related property changes.
    virtual void childPropertyChanged(WSCbase* child, std::string_view name);

  private:
    friend struct WSCbaseAccess;
    struct Binding {
        std::string instance_name;
        std::string procedure_name;
        WSCprocedureFunction function;
        long trigger;
    };
    struct Geometry {
        int x = 0;
        int y = 0;
        int width = 100;
        int height = 30;
    };
    void runBinding(std::size_t index);
    long storedLong(std::string_view name, long fallback) const;
    void captureDistances();
    void placeSelf();
    void placeChildren();
    void applyGeometryToPeer();
    void applyColor(std::string_view name, const WSCvariant& value);

    WSCbase* parent_;
    std::string instance_name_;
    std::vector<WSCbase*> children_;
    std::vector<std::pair<std::string, WSCvariant>> properties_;
    std::vector<Binding> bindings_;
    std::unique_ptr<wsi::Peer> peer_;
    Geometry current_;
    // Distances to the parent's left, right, top and bottom edges, taken from the design place
    // and the parent's size when the place or the anchors were last set.
    long kept_distance_[4] = {0, 0, 0, 0};
    bool initialized_ = false;
    bool destroying_ = false;
    bool visible_ = true;
    bool sensitive_ = true;
};
