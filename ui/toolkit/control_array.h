#pragma once
// A control array: elements share one handler that is told the index.
// Load(i) makes element i as a copy of element 0's current settings; the
// copy starts hidden. The elements belong to their container, like every
// control; the array only names them.

#include <stdexcept>
#include <vector>

namespace kivora::toolkit {

template <typename Control>
class ControlArray {
public:
    void Add(Control* element) { elements_.push_back(element); }
    void Load(int index)
    {
        if (index != Count())
            throw std::logic_error("control array elements are loaded in order");
        elements_.push_back(Control::CopyOf(*elements_.front()));
    }
    Control& operator[](int index) { return *elements_.at(std::size_t(index)); }
    const Control& operator[](int index) const { return *elements_.at(std::size_t(index)); }
    int Count() const { return int(elements_.size()); }

private:
    std::vector<Control*> elements_;
};

} // namespace kivora::toolkit
