/*
 * Holds the number and text constants of a header and turns a list of them into written lines.
 * KaGroupAMCConstants gathers constants of equal name, kind and value under one line, and
 * KaAMCConstantLine::write prints it. A line points at the constant that opened it without owning
 * it, so the constants must outlive the lines. The casts to a concrete class rest on isFloat() and
 * isString() alone.
 */
#include "skeleton/KaAMCConstant.h"

#include <cmath>
#include <map>
#include <ostream>
#include <string>
#include <tuple>

#include "toolkit/core/KtSStream.h"

KaAMCConstant::~KaAMCConstant() = default;
bool KaAMCConstant::isFloat() const { return false; }
bool KaAMCConstant::isString() const { return false; }

bool KaAMCConstant::isTypeDeclaration() const {
    int dot = 0;
    if (!name.find('.', &dot)) return false;
    // The first dot decides: "length.type" (dot at 6) passes, while "a.b.type" leaves "b.type"
    // after its first dot and fails.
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

typedef std::tuple<std::string, int, std::string, float> LineKey;

// The leading zero byte keeps a null apart from the text "null", since a key made from c_str()
// holds no zero byte.
std::string KeyText(const KtStr& text) { return text.isNull() ? std::string("\0null", 5) : text.c_str(); }

// The key of the line a constant with nodes joins; false for a constant
// that joins none (no node, neither kind, or a NaN, which equals nothing).
bool JoinKey(const KaAMCConstant& c, LineKey& key) {
    if (c.node.isNull() || !(c.isFloat() || c.isString())) return false;
    key = LineKey(KeyText(c.name), c.isFloat() ? 1 : 2, std::string(), 0.0f);
    if (c.isString()) {
        std::get<2>(key) = KeyText(static_cast<const KaAMCStrConstant&>(c).value);
        return true;
    }
    float v = static_cast<const KaAMCFloatConstant&>(c).value;
    if (std::isnan(v)) return false;
    std::get<3>(key) = v;
    return true;
}

}  // namespace

void KaGroupAMCConstants(std::vector<KaAMCConstantLine>& out, const std::vector<KaAMCConstant*>& constants) {
    // The first line of each (name, value) that has nodes, so that a long
    // list of constants is not compared each with every line before it.
    std::map<LineKey, size_t> lineOf;
    LineKey key;
    // Lines already in out take new nodes as well, so a second call can extend the result of the
    // first.
    for (size_t i = 0; i < out.size(); ++i)
        if (!out[i].nodes.empty() && out[i].constant && JoinKey(*out[i].constant, key))
            lineOf.emplace(key, i);
    for (const KaAMCConstant* c : constants) {
        if (!c) continue;
        bool joins = JoinKey(*c, key);
        if (joins) {
            auto known = lineOf.find(key);
            if (known != lineOf.end()) {
                out[known->second].nodes.push_back(c->node);
                continue;
            }
        }
        KaAMCConstantLine line;
        line.name = c->name;
        if (!c->node.isNull()) line.nodes.push_back(c->node);
        line.constant = c;
        // out.size() is the index the line is about to get, so this has to run before push_back.
        if (joins) lineOf.emplace(key, out.size());
        out.push_back(line);
    }
}

void KaAMCConstantLine::write(std::ostream& out) const {
    out << "  " << name << " ";
    if (constant && constant->isString()) {
        KtStr text = static_cast<const KaAMCStrConstant*>(constant)->value;
        if (text.isNull()) text = "";
        // Backslashes go first; the other way round, the backslash put before a quote would itself
        // be doubled.
        text.replaceAll("\\", "\\\\");
        text.replaceAll("\"", "\\\"");
        out << "\"" << text << "\"";
    } else if (constant && constant->isFloat()) {
        // 4.0 is written as 4 and 0.5 through KtWriteDouble; infinities and NaN fail isfinite and
        // take that way too.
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
