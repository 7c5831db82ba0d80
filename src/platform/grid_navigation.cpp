/*
 * Finds the next editable grid cell for Tab navigation by numbering cells row by row and stepping
 * from the start cell one cell at a time, wrapping at either end. A cell qualifies when its column
 * has an editor and a width above zero.
 */
#include "platform/grid_navigation.h"

namespace platform {

std::optional<GridCell> nextEditableCell(const std::vector<GridColumn>& columns, int rowCount,
                                         GridCell from, bool forward) {
    const int columnCount = static_cast<int>(columns.size());
    // A negative row count counts as none; the product is taken in long long so large grids do not
    // overflow int.
    const long long cells = static_cast<long long>(columnCount) * (rowCount > 0 ? rowCount : 0);
    if (cells == 0) return std::nullopt;
    long long at = static_cast<long long>(from.row) * columnCount + from.column;
    // A start outside the grid is moved to the opposite end, so the first step wraps to cell 0
    // going forward or to the last cell going back.
    if (at < 0 || at >= cells) at = forward ? cells - 1 : 0;  // from outside: start at an end
    // Steps run up to the cell count itself, so the start cell is checked last and is returned
    // when it is the only editable one.
    for (long long step = 1; step <= cells; ++step) {
        // The second modulo brings negatives back into range: stepping back from 0 gives -1, then
        // cells - 1.
        const long long next = ((at + (forward ? step : -step)) % cells + cells) % cells;
        const GridColumn& column = columns[static_cast<std::size_t>(next % columnCount)];
        if (column.editor != CellEditor::None && column.width > 0)
            return GridCell{static_cast<int>(next / columnCount),
                            static_cast<int>(next % columnCount)};
    }
    return std::nullopt;
}

}  // namespace platform
