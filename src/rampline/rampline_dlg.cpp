/*
 * Runs the Rampline grid editor over the `program` and `limits` the caller filled. The constructor
 * registers the row-state and Clear handlers; OnInitDialog builds the columns and shows each slot
 * through FormatRow. When a row loses focus, its cells are parsed back into `program` by
 * rampline::ReadBackRow, and any cells that call changed are redrawn. OK reads back every row
 * before closing, because a row that still has the focus has not been read yet.
 */
#include "rampline/rampline_dlg.h"

#include "res/resource.h"
#include "res/resources.h"

namespace rampline {

using namespace res;
using platform::CellEditor;

CRampline::CRampline(platform::Platform& platform)
    : Dialog(platform, ramplineTemplate()),
      sourceOptions(rampline::sourceOptions),
      headOptions(rampline::headOptions) {
    // Handlers are registered before the window exists, so they are in place for the first
    // notification.
    onItemChanged(IDC_RAMPLINE_GRID, IDC_RAMPLINE_GRID,
                  [this](int, int row, unsigned oldState) { OnRowStateChanged(row, oldState); });
    onClicked(IDC_CLEAR_TABLE, IDC_CLEAR_TABLE, [this](int) { OnClearTable(); });
}

bool CRampline::OnInitDialog() {
    Dialog::OnInitDialog();
    platform::Window& grid = ui();
    const int g = IDC_RAMPLINE_GRID;
    grid.setGridLines(g, true);
    grid.insertGridColumn(g, 0, {"", 0, CellEditor::None, {}});  // the hidden label column
    grid.insertGridColumn(g, kColumnRow, {"Row", 40, CellEditor::None, {}});
    grid.insertGridColumn(g, kColumnHead, {"Head #", 80, CellEditor::Combo, headOptions});
    grid.insertGridColumn(g, kColumnTime, {"Time", 80, CellEditor::Edit, {}});
    grid.insertGridColumn(g, kColumnLevel, {"Level", 80, CellEditor::Edit, {}});
    grid.insertGridColumn(g, kColumnDwell, {"Dwell", 80, CellEditor::Edit, {}});
    grid.insertGridColumn(g, kColumnSource, {"Source", 80, CellEditor::Combo, sourceOptions});
    for (int r = 0; r < kRows; ++r) {
        grid.insertGridRow(g, r);
        // showRow writes columns kColumnRow to kColumnSource only; the hidden column gets no text.
        showRow(r, FormatRow(program.slots[r].row, r));
    }
    return true;
}

void CRampline::showRow(int row, const RowTexts& texts) {
    for (int c = kColumnRow; c <= kColumnSource; ++c)
        ui().setCellText(IDC_RAMPLINE_GRID, row, c, texts[c]);
}

void CRampline::OnRowStateChanged(int row, unsigned oldState) {
    // Only a row that has lost the focus is read back, not one that is gaining it or changing
    // another state.
    if (oldState & platform::kItemFocused) ReadBackRow(row);
}

void CRampline::ReadBackRow(int row) {
    // Rows outside 0 to kRows - 1 are ignored.
    if (row < 0 || row >= kRows) return;
    RowTexts cells;
    for (int c = kColumnHead; c <= kColumnSource; ++c)
        cells[c] = ui().cellText(IDC_RAMPLINE_GRID, row, c);
    // Copied so only the cells the parser changed are rewritten, such as a value it corrected.
    const RowTexts before = cells;
    rampline::ReadBackRow(program, row, cells, limits);
    for (int c = kColumnHead; c <= kColumnSource; ++c)
        if (cells[c] != before[c]) ui().setCellText(IDC_RAMPLINE_GRID, row, c, cells[c]);
}

void CRampline::DeleteRow(int row) {
    rampline::DeleteRow(program, row);
    // The Row column keeps its number.
    for (int c = kColumnHead; c <= kColumnSource; ++c)
        ui().setCellText(IDC_RAMPLINE_GRID, row, c, "");
}

void CRampline::OnClearTable() {
    for (int r = 0; r < kRows; ++r) DeleteRow(r);
}

void CRampline::OnOK() {
    for (int r = 0; r < kRows; ++r) ReadBackRow(r);
    Dialog::OnOK();
}

}  // namespace rampline
