/*
 * Filters each sample as y = x − previous x + 0.975·previous y, so a constant input's output
 * shrinks by 0.975 every sample.
 */
#include "app/autotests/audio/ATDCRejectionFilter.h"

namespace {
constexpr float kPole = 0.975f;
}

void ATDCRejectionFilter::inplaceFilter(float* samples, std::uint32_t frameCount)
{
    for (std::uint32_t i = 0; i < frameCount; ++i) {
        const float x = samples[i];
        const float y = x - mX1 + kPole * mY1;
        samples[i] = y;
        mX1 = x;
        mY1 = y;
    }
}
