#pragma once
// The application's usual way of reporting an outcome: the shared status overlay with the
// application's own success and error images, the dark style and a maximum display time. These are
// settings of the one overlay and stay in force for later overlays.
#include <string>

class HUDCategory {
public:
    HUDCategory() = delete;

    static void showSuccessWithStatus(const std::string& status, double duration);
    static void showErrorWithStatus(const std::string& status, double duration);
};
