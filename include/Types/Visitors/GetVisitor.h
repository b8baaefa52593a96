// Type-safe downcast: after accept, result() is the value itself when its
// class is exactly T (a Length is no Int64 here), else null. Instantiate
// with const T to keep the value const.
#pragma once

#include "Types/Visitors/NullVisitor.h"

#include <type_traits>

namespace Velmora {
namespace Types {
namespace Visitors {

template <typename T>
class GetVisitor : public NullVisitor {
public:
    using Class = typename std::remove_const<T>::type;

    GetVisitor() : result_(nullptr) {}
    GetVisitor(const GetVisitor& other) : NullVisitor(other), result_(other.result_) {}
    GetVisitor& operator=(const GetVisitor& other)
    {
        result_ = other.result_;
        return *this;
    }
    ~GetVisitor() override {}

    using NullVisitor::visit;
    // Values are visited through the const interface; a GetVisitor over a
    // non-const T hands back the caller's own non-const object.
    void visit(const Class& value) override { result_ = const_cast<T*>(&value); }

    // The last matching value; kept when a later value does not match.
    virtual T* result() const { return result_; }

private:
    T* result_;
};

} // namespace Visitors
} // namespace Types
} // namespace Velmora
