#pragma once
// The Rampline editor: the unit's 32 rows in a grid edited in place. It makes no library
// call: the main panel fills `program` and `limits` before it runs and writes the rows
// after an OK.

#include <string>
#include <vector>

#include "core/rampline/rampline_row.h"
#include "platform/dialog.h"

namespace rampline {

class CRampline : public platform::Dialog {
  public:
    explicit CRampline(platform::Platform& platform);

    RamplineProgram program;
    HeadLimits limits;
    const std::vector<std::string> sourceOptions;
    const std::vector<std::string> headOptions;

  protected:
    bool OnInitDialog() override;
    void OnOK() override;

  private:
    void OnRowStateChanged(int row, unsigned oldState);
    void OnClearTable();
    void ReadBackRow(int row);
    // Empties the slot and its cells of columns Head # to Source.
    void DeleteRow(int row);
    void showRow(int row, const RowTexts& texts);
};

}  // namespace rampline
