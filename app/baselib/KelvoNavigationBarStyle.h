#pragma once
// The bar a base library screen asks for (preferredNavigationBarStyle). Any other value leaves the bar
// as it is.
enum class KelvoNavigationBarStyle : int {
    Theme = 0,       // colours of the appearance table, opaque, one-pixel shadow line
    White = 1,       // white bar, black tint and title, opaque, one-pixel shadow line
    Hidden = 2,      // no bar
    Transparent = 3, // theme colours, translucent, no background and no line, content under the bar
};
