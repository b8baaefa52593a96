// Root of every value: double dispatch to a visitor.
#pragma once

namespace Velmora {
namespace Types {
namespace Visitors {

class Visitor;
class NonConstVisitor;

class Visitable {
public:
    Visitable() {}
    Visitable(const Visitable&) {}
    Visitable& operator=(const Visitable&) { return *this; }
    virtual ~Visitable() {}

    virtual void accept(NonConstVisitor& visitor) = 0;
    virtual void accept(Visitor& visitor) const = 0;
};

} // namespace Visitors
} // namespace Types
} // namespace Velmora
