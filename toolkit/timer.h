#pragma once
// WSCvtimer: runs its activate procedures (trigger 2) on the GUI thread at an interval.

#include "toolkit/base.h"

// Properties: WSNinterval (milliseconds, default 1000), WSNcont (1 repeat, the default; 0 one tick
// per start) and WSNrunning. The timer is stopped when created. Setting WSNrunning to 1 starts it,
// restarting the interval when it already runs; 0 stops it. Reading WSNrunning tells whether it
// runs now, so it reads 0 after the one tick of a WSNcont 0 timer. execProcedure(2) runs the
// activate procedures at once and leaves the schedule as it was.
class WSCvtimer : public WSCbase {
  public:
    WSCvtimer(WSCbase* parent, const char* instance_name);
    const char* getClassName() const override { return "WSCvtimer"; }

  protected:
    std::unique_ptr<wsi::Peer> createPeer() override;
    bool acceptsProperty(std::string_view name) const override;
    void propertyChanged(std::string_view name, const WSCvariant& value) override;
    bool currentProperty(std::string_view name, WSCvariant& value) const override;
    bool isKindOf(std::string_view name) const override;
    void initializeDefaults() override;
};
