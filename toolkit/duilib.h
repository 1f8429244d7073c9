// The whole toolkit in one include: windows, paint manager, layout builder, stock
// controls, resources and drawing. See window_impl_base.h for how to write a window and
// control_ui.h for how to write a control.
#pragma once

#include "toolkit/button_ui.h"
#include "toolkit/combo_ui.h"
#include "toolkit/container_ui.h"
#include "toolkit/control_ui.h"
#include "toolkit/dialog_builder.h"
#include "toolkit/dui_trace.h"
#include "toolkit/edit_ui.h"
#include "toolkit/label_ui.h"
#include "toolkit/list_ui.h"
#include "toolkit/menu_wnd.h"
#include "toolkit/notify_pump.h"
#include "toolkit/observer_impl.h"
#include "toolkit/option_ui.h"
#include "toolkit/paint_manager.h"
#include "toolkit/progress_ui.h"
#include "toolkit/render_engine.h"
#include "toolkit/resource_manager.h"
#include "toolkit/sbutton_ui.h"
#include "toolkit/slider_ui.h"
#include "toolkit/ui_defs.h"
#include "toolkit/win_api.h"
#include "toolkit/window_impl_base.h"
#include "toolkit/window_wnd.h"
