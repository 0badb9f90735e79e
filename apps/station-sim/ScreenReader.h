#pragma once
// The station's camera on the phone's screen: the codes in a picture of it.
#include <filesystem>
#include <string>
#include <vector>

namespace stationsim {

// The texts of the QR and Code 128 codes in the PNG, in the order found; empty when it cannot be read.
std::vector<std::string> codesOnScreen(const std::filesystem::path& picture);

} // namespace stationsim
