#pragma once
// The one header the programs include: every public toolkit class and function.

#include "toolkit/core/strings.h"
#include "toolkit/core/ports.h"
#include "toolkit/core/procedures.h"
#include "toolkit/core/textfile.h"
#include "toolkit/core/folder_lock.h"
#include "toolkit/base.h"
#include "toolkit/application.h"
#include "toolkit/windows.h"
#include "toolkit/forms.h"
#include "toolkit/controls.h"
#include "toolkit/lists.h"
#include "toolkit/timer.h"
#include "toolkit/sockets.h"
