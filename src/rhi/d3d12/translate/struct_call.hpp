#pragma once
// Calls of native methods that return a struct.

#include "rhi/d3d12/translate/native.hpp"

namespace varnel::rhi::d3d12 {

// Methods that return a struct are declared by Direct3D 12's headers, under
// GCC, with an out pointer (and return it); the compiler's own convention
// would read the wrong register. One helper calls both forms.
template <class R, class C, class O, class... P, class... A>
R structCall(O* object, R (STDMETHODCALLTYPE C::*method)(P...), A&&... arguments) {
    return (object->*method)(static_cast<A&&>(arguments)...);
}
template <class R, class C, class O, class... P, class... A>
R structCall(O* object, R* (STDMETHODCALLTYPE C::*method)(R*, P...), A&&... arguments) {
    R result{};
    (object->*method)(&result, static_cast<A&&>(arguments)...);
    return result;
}

} // namespace varnel::rhi::d3d12
