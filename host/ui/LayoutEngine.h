#pragma once
// Resolves layout constraints into frames.
//
// Each view placed by constraints has four unknowns: its left edge and width, its top edge and height,
// in the coordinates of the root of its tree (ignoring scroll offsets and transforms, as the platform's
// layout does). Every constraint is a linear equation or inequality over those unknowns; views that
// keep their frames enter as constants. Views connected by constraints are solved together:
//  1. equations are taken in priority order (required first); one that contradicts those already taken
//     is broken, exactly as a lower-priority constraint is on the platform;
//  2. a view's intrinsic content size is wanted at its hugging priority and enforced as a minimum at its
//     compression-resistance priority; a view with nothing else to go by keeps its current frame;
//  3. inequalities are enforced where the solution violates them (each at its own priority), and the
//     system is solved again, until none is violated;
//  4. text whose height depends on its width is measured again at the width found, and solved again.
// This is exact for the constraints screens use: edges, centres, sizes, constants, multipliers, and
// <=/>= bounds with priorities.
#include "host/graphics/Geometry.h"

namespace host::ui {

class View;

class LayoutEngine {
public:
    // Places the subviews of parent that are positioned by constraints.
    static void layoutSubviewsOf(View* parent);
    // The size view needs (see View::systemLayoutSizeFitting).
    static Size fittingSize(View* view, Size target, double horizontalPriority, double verticalPriority);
    // True while frames from a solution are being applied.
    static bool isApplying();
};

} // namespace host::ui
