#pragma once

namespace kor57 {

// A window that may ask the user before it closes (a graph with unsaved levels). When the
// program ends, the frame asks every such window before it closes any, so that a refusal leaves
// every window as it was; the windows that agreed then close without asking again.
class CloseQuery {
public:
    virtual ~CloseQuery() = default;

    // Asks what closing would ask (and saves when told to); true when the window may close.
    virtual bool queryClose() = 0;

    // The window's next close follows a query it agreed to.
    void closeAgreed() { agreed_ = true; }

protected:
    // True once after closeAgreed(): the close at hand needs no question.
    bool takeCloseAgreement() {
        const bool agreed = agreed_;
        agreed_ = false;
        return agreed;
    }

private:
    bool agreed_ = false;
};

} // namespace kor57
