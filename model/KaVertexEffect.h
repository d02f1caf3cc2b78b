// model/KaVertexEffect.h
//
// The deformation effects a vertex carries: morph, bulge, flex (a weight),
// flex2 (a weight for another body) and blend (a vector under a named
// slider). Each kind knows its in-memory type, its file id (morph and bulge
// have them crossed over: morph is type 0 with file id 1, bulge type 1 with
// file id 0) and its data in the vertex text form. The blend effect has no
// text form: it reads and writes nothing and comes only from sectioned
// model files.
//
// Failure: a read or write that fails adds one error to the global status
// ("Unable to read weight for flex2 effect.", ...) and returns false; the
// effect keeps the fields read before the failure. Copies are whole.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "toolkit/core/KtStr.h"

class KtNumberScan;
class KtNumberWriter;

class Ka_VertexEffect {
public:
    enum Type { kMorph = 0, kBulge = 1, kFlex = 2, kFlex2 = 3, kBlend = 4 };
    static constexpr uint64_t kObjectTag = 0x821714;

    explicit Ka_VertexEffect(int effectType) : objectTag(kObjectTag), type(effectType) {}
    Ka_VertexEffect(const Ka_VertexEffect& other) : objectTag(kObjectTag), type(other.type) {}
    virtual ~Ka_VertexEffect();

    // The data after the file id, in the stream's number format.
    bool read(std::istream& in);
    bool write(std::ostream& out) const;
    virtual bool readData(KtNumberScan& in) = 0;
    virtual bool writeData(KtNumberWriter& out) const = 0;
    // A new heap copy of the same kind.
    virtual Ka_VertexEffect* clone() const = 0;

    // The number the text form carries for this kind; -1 for a kind that
    // has none (blend).
    static int fileIdOfType(int type);

    uint64_t objectTag;
    int type;

protected:
    Ka_VertexEffect& operator=(const Ka_VertexEffect& other);
};

class KaVertexMorphL1V2Effect : public Ka_VertexEffect {
public:
    KaVertexMorphL1V2Effect();
    bool readData(KtNumberScan& in) override;
    bool writeData(KtNumberWriter& out) const override;
    Ka_VertexEffect* clone() const override;

    float op[3];
    int vn;
    float lv;
    float uv;
};

class KaVertexBulgeEffect : public Ka_VertexEffect {
public:
    KaVertexBulgeEffect();
    bool readData(KtNumberScan& in) override;
    bool writeData(KtNumberWriter& out) const override;
    Ka_VertexEffect* clone() const override;

    float bo[3];
    float bc[3];
    float br;
    int vn;
    float fv;
};

class KaVertexFlexEffect : public Ka_VertexEffect {
public:
    explicit KaVertexFlexEffect(float w = 0);
    bool readData(KtNumberScan& in) override;
    bool writeData(KtNumberWriter& out) const override;
    Ka_VertexEffect* clone() const override;

    float weight;
};

class KaVertexFlex2Effect : public Ka_VertexEffect {
public:
    KaVertexFlex2Effect(float w = 0, int otherBody = 0);
    bool readData(KtNumberScan& in) override;
    bool writeData(KtNumberWriter& out) const override;
    Ka_VertexEffect* clone() const override;

    float weight;
    int bodyId;
};

class KaVertexBlendEffect : public Ka_VertexEffect {
public:
    KaVertexBlendEffect();
    ~KaVertexBlendEffect() override;
    // Nothing to read or write: the kind has no text form.
    bool readData(KtNumberScan& in) override;
    bool writeData(KtNumberWriter& out) const override;
    Ka_VertexEffect* clone() const override;

    float vector[3];
    KtStr sliderGroupName;
    KtStr sliderName;
};

// Whether every value the effect writes in the text form is a finite number;
// a blend effect writes none.
bool KaEffectWritesFinite(const Ka_VertexEffect& effect);
