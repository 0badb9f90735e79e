#pragma once
// Button titles in the operator's language: English and Arabic interfaces show them in capitals.
#include "host/ui/Button.h"

#include <string>
#include <string_view>

class ButtonCategory {
public:
    ButtonCategory() = delete;

    // Sets the title for the state, upper-cased when the interface language is English or Arabic.
    static void setUpperTitle(host::ui::Button& button, std::string_view title,
                              host::ui::ControlState state = host::ui::ControlStates::Normal);
    // The text in capitals (full Unicode case mapping: "straße" gives "STRASSE").
    static std::string upperCased(std::string_view text);
};
