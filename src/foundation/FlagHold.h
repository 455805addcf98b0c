#pragma once

namespace varnok {

// Holds a flag up for the life of the scope and gives back its former value after, so that a change
// a window makes itself is not taken for one the user made.
class TFlagHold {
  public:
    explicit TFlagHold(bool& AFlag) : FFlag(AFlag), FWas(AFlag) { FFlag = true; }
    ~TFlagHold() { FFlag = FWas; }
    TFlagHold(const TFlagHold&) = delete;
    TFlagHold& operator=(const TFlagHold&) = delete;

  private:
    bool& FFlag;
    bool FWas;
};

}  // namespace varnok
