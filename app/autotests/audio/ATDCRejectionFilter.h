#pragma once
// Removes the DC offset of one channel: a first-order high-pass filter whose state carries across
// calls, so a channel is filtered as one continuous signal for the life of the object.
#include "host/foundation/Object.h"

#include <cstdint>

class ATDCRejectionFilter : public host::Object {
public:
    void inplaceFilter(float* samples, std::uint32_t frameCount);

    float mY1 = 0; // previous output
    float mX1 = 0; // previous input
};
