#include "skeleton/KaAMCConstant.h"

#include <cmath>
#include <ostream>

#include "toolkit/core/KtSStream.h"

KaAMCConstant::~KaAMCConstant() = default;
bool KaAMCConstant::isFloat() const { return false; }
bool KaAMCConstant::isString() const { return false; }

bool KaAMCConstant::isTypeDeclaration() const {
    int dot = 0;
    if (!name.find('.', &dot)) return false;
    if (dot == 0 || dot == name.length() - 1) return false;
    return name.fromIndex(dot + 1) == "type";
}

KtStr KaAMCConstant::declaredName() const {
    int dot = 0;
    if (!name.find('.', &dot)) return name;
    return name.left(dot);
}

bool KaAMCFloatConstant::isFloat() const { return true; }
KaAMCConstant* KaAMCFloatConstant::clone() const { return new KaAMCFloatConstant(*this); }

bool KaAMCStrConstant::isString() const { return true; }
KaAMCConstant* KaAMCStrConstant::clone() const { return new KaAMCStrConstant(*this); }

namespace {

bool SameValue(const KaAMCConstant& a, const KaAMCConstant& b) {
    if (a.isFloat() != b.isFloat() || a.isString() != b.isString()) return false;
    if (a.isFloat())
        return static_cast<const KaAMCFloatConstant&>(a).value ==
               static_cast<const KaAMCFloatConstant&>(b).value;
    if (a.isString())
        return static_cast<const KaAMCStrConstant&>(a).value == static_cast<const KaAMCStrConstant&>(b).value;
    return false;
}

}  // namespace

void KaGroupAMCConstants(std::vector<KaAMCConstantLine>& out, const std::vector<KaAMCConstant*>& constants) {
    for (const KaAMCConstant* c : constants) {
        if (!c) continue;
        if (!c->node.isNull()) {
            bool joined = false;
            for (KaAMCConstantLine& line : out) {
                if (line.nodes.empty() || !(line.name == c->name) || !SameValue(*line.constant, *c)) continue;
                line.nodes.push_back(c->node);
                joined = true;
                break;
            }
            if (joined) continue;
        }
        KaAMCConstantLine line;
        line.name = c->name;
        if (!c->node.isNull()) line.nodes.push_back(c->node);
        line.constant = c;
        out.push_back(line);
    }
}

void KaAMCConstantLine::write(std::ostream& out) const {
    out << "  " << name << " ";
    if (constant && constant->isString()) {
        KtStr text = static_cast<const KaAMCStrConstant*>(constant)->value;
        if (text.isNull()) text = "";
        text.replaceAll("\\", "\\\\");
        text.replaceAll("\"", "\\\"");
        out << "\"" << text << "\"";
    } else if (constant && constant->isFloat()) {
        float v = static_cast<const KaAMCFloatConstant*>(constant)->value;
        // Whole numbers beyond the 64-bit range keep the double form.
        if (std::isfinite(v) && std::fmod(v, 1.0f) == 0.0f && std::fabs(v) < 9.2e18f)
            out << static_cast<long long>(v);
        else
            KtWriteDouble(out, double(v));
    }
    for (const KtStr& node : nodes) out << " " << node;
    out << "\n";
}
