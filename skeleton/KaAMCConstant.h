// skeleton/KaAMCConstant.h
//
// The :const and :const-override constants of an AMC header (a number or
// a text, tied to a node or to none), the type declarations among them,
// and the lines the header writer groups them into. Constants are deleted
// through their virtual destructors. Nothing here reports; the writer
// leaves a failed stream to its caller.
#pragma once

#include <iosfwd>
#include <vector>

#include "toolkit/core/KtStr.h"

// A :const or :const-override constant; a null node is tied to no node.
class KaAMCConstant {
public:
    virtual ~KaAMCConstant();
    virtual bool isFloat() const;
    virtual bool isString() const;
    virtual KaAMCConstant* clone() const = 0;

    // The name has a dot that is neither its first nor its last character
    // and exactly "type" after its first dot: it declares the type of the
    // constant named by the text before that dot.
    bool isTypeDeclaration() const;
    // The text before the first dot of a type declaration.
    KtStr declaredName() const;

    KtStr name;
    KtStr node;
};

class KaAMCFloatConstant : public KaAMCConstant {
public:
    bool isFloat() const override;
    KaAMCConstant* clone() const override;
    float value = 0.0f;
};

class KaAMCStrConstant : public KaAMCConstant {
public:
    bool isString() const override;
    KaAMCConstant* clone() const override;
    KtStr value;
};

// One written constant line: a name, the nodes that share one value, and
// the constant that gives the value (not owned).
struct KaAMCConstantLine {
    KtStr name;
    std::vector<KtStr> nodes;
    const KaAMCConstant* constant = nullptr;

    // "  " + name + " " + value, then " " + each node, then "\n".
    void write(std::ostream& out) const;
};

// Groups constants of one name, class and value that are tied to nodes into
// one line each; a constant without a node gets a line of its own.
void KaGroupAMCConstants(std::vector<KaAMCConstantLine>& out, const std::vector<KaAMCConstant*>& constants);
