// The colour themes "System" and "Pink" and the procedure of the colour option.

#include "client/colors.h"

#include "client/configuration.h"
#include "client/mainwindow.h"
#include "toolkit/WS.h"

namespace {

// Values of the colour option's WSNvalue; any other value leaves a widget's colours as they are.
constexpr long system_theme = 0;
constexpr long pink_theme = 1;

struct theme {
    // In the order in which they are set.
    const char* fore;
    const char* top_shadow;
    const char* bottom_shadow;
    const char* select;
    const char* select_fore;
    const char* work_back;
    const char* bar_shadow;
    const char* indicator;
    // The back colour by kind of widget.
    const char* preview_label_back;
    const char* input_field_back;
    const char* other_back;
};

// "DEFn" names the desktop's colour of that role.
constexpr theme system_colors = {
    "DEF14", "DEF15", "DEF16", "DEF7",  "DEF18", "DEF11",
    "DEF12", "DEF13", "DEF13", "DEF11", "DEF13",
};

// Fixed hex colours: pink backs, plus one lighter pink for input fields.
constexpr theme pink_colors = {
    "#000000", "#ffffff", "#800000", "#ff0000", "#ffffff", "#ffe0e0",
    "#00ffff", "#ffe0e0", "#ffe0e0", "#fff0f0", "#ffe0e0",
};

// Sets the eight shared colours in field order, then one back colour chosen by the kind of widget.
void apply(WSCbase* widget, const theme& colors) {
    // A preview label is also an input field, so it is tested first.
    const bool is_preview_label = widget->isA("WSCvkslabel");
    const bool is_input_field = widget->isA("WSCvifield");
    widget->setProperty(WSNforeColor, WSCvariant(colors.fore));
    widget->setProperty(WSNtopShadowColor, WSCvariant(colors.top_shadow));
    widget->setProperty(WSNbottomShadowColor, WSCvariant(colors.bottom_shadow));
    widget->setProperty(WSNselectColor, WSCvariant(colors.select));
    widget->setProperty(WSNselectForeColor, WSCvariant(colors.select_fore));
    widget->setProperty(WSNworkBackColor, WSCvariant(colors.work_back));
    widget->setProperty(WSNbarShadowColor, WSCvariant(colors.bar_shadow));
    widget->setProperty(WSNindicatorColor, WSCvariant(colors.indicator));
    // A widget of both kinds takes the preview label colour because that test comes first. With
    // pink, a plain button gets #ffe0e0 and an input field gets #fff0f0.
    const char* back = is_preview_label ? colors.preview_label_back
                       : is_input_field ? colors.input_field_back
                                        : colors.other_back;
    widget->setProperty(WSNbackColor, WSCvariant(back));
}

}  // namespace

void change_colors_of_a_widget(WSCbase* widget) {
    // The option is read for each widget, so every widget follows the option's current value.
    const long value = mainwindow_color_option->getProperty(WSNvalue);
    if (value == system_theme) {
        apply(widget, system_colors);
    } else if (value == pink_theme) {
        apply(widget, pink_colors);
    }
}

// The root is coloured first, then each descendant that getAllChildren lists.
void change_colors(WSCbase* root) {
    change_colors_of_a_widget(root);
    WSClistData descendants;
    root->getAllChildren(descendants);
    for (long i = 0; i < descendants.getNum(); ++i) {
        change_colors_of_a_widget(descendants[i]);
    }
}

void change_colors() {
    change_colors(mainwindow);
}

void mainwindow_color_option_change(WSCbase* option) {
    // The window is recoloured before the chosen value is stored and written to the configuration
    // file.
    change_colors();
    configuration.color = static_cast<int32_t>(option->getProperty(WSNvalue).getLong());
    configuration.write();
}

static WSCfunctionRegister op("mainwindow_color_option_change", mainwindow_color_option_change);
