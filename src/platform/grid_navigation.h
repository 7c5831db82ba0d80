#pragma once
// Tab and Shift+Tab in a grid's open cell editor, the same on every backend: the editor
// closes keeping its text and the next (previous) editable cell opens, row by row, wrapping
// from the last cell to the first.

#include <optional>
#include <vector>

#include "platform/window.h"

namespace platform {

struct GridCell {
    int row = 0;
    int column = 0;
    bool operator==(const GridCell&) const = default;
};

// The editable cell after (`forward`) or before `from`; a column is editable when it has an
// editor and is shown. `from` itself when it is the only one; nothing when none is.
std::optional<GridCell> nextEditableCell(const std::vector<GridColumn>& columns, int rowCount,
                                         GridCell from, bool forward);

}  // namespace platform
