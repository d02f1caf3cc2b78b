/*
 * Reads and writes a graphic model either as lettered records or as sectioned text; on reading,
 * the version in the header decides which. For records, RecordReader takes one letter at a time,
 * keeps each element in the model's list of its kind, and hands the lists to the bodies in
 * finish(). Failure is reported through the global status, and status marks tell whether a step
 * added an error. A read through KaReadGraphicModel that fails leaves the model empty. Saving to a
 * path goes through save helpers that are given the code filling the stream.
 */
#include "modelfile/KaGraphicModelFile.h"

#include <cerrno>
#include <iostream>
#include <memory>
#include <sstream>
#include <unordered_set>
#include <vector>

#include "bodymap/KaUnlockedBodyMap.h"
#include "model/KaBody.h"
#include "model/KaBone.h"
#include "model/KaFlexiblePolygon.h"
#include "model/KaGraphicModel.h"
#include "model/KaLight.h"
#include "model/KaLightingModel.h"
#include "model/KaMaterial.h"
#include "model/KaMuscle.h"
#include "model/KaPolygon.h"
#include "model/KaTexturedPolygon.h"
#include "model/KaTexturedTriangleMesh.h"
#include "model/KaTriangleMesh.h"
#include "model/KaVertexEffect.h"
#include "modelfile/KaModelData.h"
#include "modelfile/KaModelDataCache.h"
#include "modelfile/KaModelDataFile.h"
#include "modelfile/KaModelDataToModel.h"
#include "modelfile/KaModelFileSave.h"
#include "modelfile/KaModelToModelData.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtStatusMark.h"
#include "toolkit/system/KtCompIFStream.h"
#include "toolkit/system/KtFileCheck.h"
#include "toolkit/text/KtNumberScan.h"

// The record loop reads each element with its own class and keeps it in the
// model's list of its kind; the bodies' own lists are filled once at the
// end, so that a body of many elements is not grown one step per record.

namespace {

// Compared as a prefix of the first line on reading, and written as the whole first line on
// saving.
const char kMagic[] = "Kel Graphic Model File";
const char kNoMemory[] = "Memory allocation error.";
const char kNoConversion[] = "Unable to convert to kel format v2.0.";

// The rest of a comment or an "X" line that is skipped.
const int kSkippedLine = 80;
const int kTableStep = 50;
const int kCancelPoll = 40;

// Body ids a body record may carry; anything else would index the table
// outside its storage or size it beyond reason.
bool ValidBodyId(int id) { return id >= 0 && id <= KaMaxBodyId; }

// The framing of one element kind: its messages and the version it needs.
// The undefined-material message takes the material id, or the body id and
// the material id when `materialWithBody` is set.
struct ElementKind {
    // readElement passes these strings to KtAddError as formats, so the number of %d in
    // undefinedMaterial must agree with materialWithBody. A sinceVersion of 0 goes with a null
    // versionMessage: readRecord makes no version test for such a kind.
    const char* readFailure;
    const char* undefinedBody;
    const char* undefinedMaterial;
    double sinceVersion;
    const char* versionMessage;
    bool materialWithBody;
};

const ElementKind kBoneKind = {"Unable to read bone data.",
                               "Bone has an unspecified body id (%d).",
                               "Bone of body id (%d) uses an unspecified material id (%d).",
                               0,
                               nullptr,
                               true};
const ElementKind kPolygonKind = {"Unable to read polygon data.",
                                  "Polygon has an undefined body id (%d).",
                                  "Polygon has an undefined material id (%d).",
                                  0,
                                  nullptr,
                                  false};
const ElementKind kTexturedPolygonKind = {
    "Unable to read textured polygon data.",
    "Textured Polygon has an undefined body id (%d).",
    "Textured Polygon has an undefined material id (%d).",
    1.1,
    "The datafile version (%.2f) does not supporttextured polygons.  Support for textured polygons "
    "beganwith version 1.10.",
    false};
const ElementKind kTriangleMeshKind = {
    "Unable to read triangle mesh data.",
    "Triangle mesh has an undefined body id (%d).",
    "Triangle mesh has an undefined material id (%d).",
    1.2,
    "The datafile version (%.2f) does not supporttriangle meshes.  Support for triangle meshes "
    "beganwith version 1.20.",
    false};
const ElementKind kTexturedTriangleMeshKind = {
    "Unable to read textured triangle mesh data.",
    "Textured triangle mesh has an undefined body id (%d).",
    "Textured triangle mesh has an undefined material id (%d).",
    1.2,
    "The datafile version (%.2f) does not supporttextured triangle meshes.  Support for triangle "
    "meshes beganwith version 1.20.",
    false};
const ElementKind kFlexiblePolygonKind = {"Unable to read flexible polygon data.",
                                          "Flexible Polygon has an undefined body id (%d).",
                                          "Flexible Polygon has an undefined material id (%d).",
                                          0,
                                          nullptr,
                                          false};

// Reads the records that follow the header into the model given. It serves one run: the material
// ids, the largest body and the last letter build up over the loop and are not reset.
class RecordReader {
public:
    RecordReader(KaGraphicModel& model, std::istream& in) : m_model(model), m_in(in) {}
    bool run();

private:
    // kEnd is the end of the input or a cancel, kStopped a record that added an error, kAbandoned
    // a stream that could not be read. The first two still pass through finish(); the last does
    // not.
    enum Outcome { kEnd, kStopped, kAbandoned };
    Outcome loop();
    void readRecord(char letter, bool sPrefix);
    void readBody();
    bool growTable(int id);
    // Takes ownership of `element` at once: it ends up in `list` when every check passes and is
    // deleted otherwise.
    template <class T>
    void readElement(const ElementKind& kind, std::vector<T*>& list, T* element);
    bool hasBody(int id) const {
        return id >= 0 && id < m_model.bodies.count() && m_model.bodies[id] != nullptr;
    }
    // Only a polygon's flex2 effects must name bodies of the file; a
    // textured polygon takes the template.
    bool checkEffects(const KaPolygon& polygon);
    template <class T>
    bool checkEffects(const T&) {
        return true;
    }
    void reportError();
    bool writeLast(std::ostream& out) const;
    void finish();

    KaGraphicModel& m_model;
    std::istream& m_in;
    // Ids of the materials read so far. An element can only use a material that stands before it
    // in the file.
    std::unordered_set<int> m_materialIds;
    // Body with the highest id so far, which gives finish() the final size of the body table. It
    // starts as the root body, so it is not null once the loop runs.
    KaBody* m_largestBody = nullptr;
    // These three point at objects handed over to the model; they are kept for writeLast() and not
    // deleted here.
    const KaMaterial* m_lastMaterial = nullptr;
    const KaLightingModel* m_lastLightingModel = nullptr;
    const KaLight* m_lastLight = nullptr;
    // Letter of the last record that went through without an error, without any S prefix; 0 until
    // there is one.
    char m_lastLetter = 0;
    // Makes finish() empty the model. Set by a cancel and by a flex2 effect that names an
    // undefined body.
    bool m_clearAtEnd = false;
};

bool RecordReader::run() {
    const KtStatusMark start;
    // The root body has to be in entry 0 before the loop: m_largestBody is taken from there and is
    // dereferenced by the first valid body record and by finish().
    if (!m_model.addRootBody()) return false;
    // The spare entries are null, which hasBody() and readBody() both take as "no body with this
    // id".
    m_model.bodies.setSize(kTableStep, nullptr);
    m_largestBody = m_model.bodies[0];
    const Outcome outcome = loop();
    // Returns without finish(), so the body table keeps its spare entries and the bodies do not
    // get their elements. The caller is expected to clear the model.
    if (outcome == kAbandoned) return false;
    if (outcome == kStopped) reportError();
    finish();
    // The status alone decides, so an error added during finish() also makes the run fail.
    return !start.errorSince();
}

RecordReader::Outcome RecordReader::loop() {
    for (int records = 1;; ++records) {
        char letter = KaGraphicModel::readRecordChar(m_in);
        bool sPrefix = false;
        // An S is a prefix to the letter that follows, not a record: "S" then "F" gives a polygon
        // with sFlag 1. Only F and P use it; other records ignore it.
        while (letter == 'S' && !m_in.fail()) {
            sPrefix = true;
            letter = KaGraphicModel::readRecordChar(m_in);
        }
        if (m_in.fail()) {
            // Running out of input where a letter is due is the normal end of the file. A stream
            // that failed in another way is an error.
            if (m_in.eof() && !m_in.bad()) return kEnd;
            KtAddError("Error reading file.");
            return kAbandoned;
        }
        // readRecord() returns nothing; a fresh mark for each record shows whether this one added
        // an error.
        const KtStatusMark record;
        readRecord(letter, sPrefix);
        if (record.errorSince()) return kStopped;
        // Asked after records 40, 80, 120 and so on, to keep the cost of the check low. A cancel
        // ends the loop like the end of the file but has the model emptied.
        if (records % kCancelPoll == 0 && KtCheckCanceled()) {
            m_clearAtEnd = true;
            return kEnd;
        }
        // Set only after the record passed, so that reportError() shows the record before the
        // failing one.
        m_lastLetter = letter;
    }
}

// Reads the one record whose letter was just taken. Case matters: M is a material and m a muscle,
// F a polygon and f a flexible one, T a plain triangle mesh and t a textured one. A failure is
// left in the global status for loop() to find.
void RecordReader::readRecord(char letter, bool sPrefix) {
    const double version = m_model.fileVersion;
    switch (letter) {
        case '#': {
            KtNumberScan(m_in).skipRestOfLine(kSkippedLine);
            return;
        }
        case 'X':
            readBody();
            return;
        case 'M': {
            std::unique_ptr<KaMaterial> material(new KaMaterial);
            // Set before read() runs, so that the material already knows the version of the file
            // while it is being read.
            material->fileVersion = m_model.fileVersion;
            if (!material->read(m_in)) {
                KtAddError("Unable to read material data.");
            } else if (!m_materialIds.insert(material->id).second) {
                KtAddError("Duplicate material id %d.", material->id);
            } else {
                // Taken before release(), after which the unique_ptr holds null.
                m_lastMaterial = material.get();
                m_model.materials.append(material.release());
            }
            return;
        }
        case 'G': {
            std::unique_ptr<KaLightingModel> lighting(new KaLightingModel);
            if (!lighting->read(m_in)) {
                KtAddError("Unable to read lighting model data.");
            } else {
                m_lastLightingModel = lighting.get();
                m_model.lightingModels.append(lighting.release());
            }
            return;
        }
        case 'I': {
            std::unique_ptr<KaLight> light(new KaLight);
            if (!light->read(m_in)) {
                KtAddError("Unable to read light data.");
            } else {
                m_lastLight = light.get();
                m_model.lights.append(light.release());
            }
            return;
        }
        case 'B':
            readElement(kBoneKind, m_model.bones, new KaBone);
            return;
        case 'F': {
            KaPolygon* polygon = new KaPolygon;
            // -1 is an id hasBody() refuses, so a polygon whose body id were left unset would be
            // rejected and not land on the root body.
            polygon->bodyId = -1;
            polygon->materialId = 0;
            polygon->sFlag = sPrefix ? 1 : 0;
            readElement(kPolygonKind, m_model.polygons, polygon);
            return;
        }
        case 'P': {
            // The version was rounded to float on reading the header, and that works in favour of
            // the file: 1.10 becomes about 1.10000002, which is not below the double 1.1, so a
            // version 1.10 file passes. The same holds for 1.20 at the mesh records.
            if (version < kTexturedPolygonKind.sinceVersion) {
                KtAddError(kTexturedPolygonKind.versionMessage, version);
                return;
            }
            KaTexturedPolygon* polygon = new KaTexturedPolygon;
            polygon->sFlag = sPrefix ? 1 : 0;
            readElement(kTexturedPolygonKind, m_model.texturedPolygons, polygon);
            return;
        }
        case 'T':
            if (version < kTriangleMeshKind.sinceVersion)
                KtAddError(kTriangleMeshKind.versionMessage, version);
            else
                readElement(kTriangleMeshKind, m_model.triangleMeshes, new KaTriangleMesh);
            return;
        case 't':
            if (version < kTexturedTriangleMeshKind.sinceVersion)
                KtAddError(kTexturedTriangleMeshKind.versionMessage, version);
            else
                readElement(kTexturedTriangleMeshKind, m_model.texturedTriangleMeshes,
                            new KaTexturedTriangleMesh);
            return;
        case 'f':
            readElement(kFlexiblePolygonKind, m_model.flexiblePolygons, new KaFlexiblePolygon);
            return;
        case 'm': {
            std::unique_ptr<KaMuscle> muscle(new KaMuscle);
            if (!muscle->read(m_in))
                KtAddError("Unable to read muscle data.");
            else
                m_model.muscles.push_back(muscle.release());
            return;
        }
        case 'V':
            std::cerr << "Unsupported Obj type 'V'" << std::endl;
            return;
        default:
            KtAddError("Unknown object type '%c'.", letter);
            return;
    }
}

void RecordReader::readBody() {
    std::unique_ptr<KaBody> body(new KaBody);
    if (!body) {
        KtAddError(kNoMemory);
        KtAddError("Unable to read body data.");
        return;
    }
    // Moves past the line with the X, so that read() starts on the line after it.
    KtNumberScan(m_in).skipRestOfLine(kSkippedLine);
    if (!body->read(m_in)) {
        KtAddError("Unable to read body data.");
        return;
    }
    const int id = body->id();
    if (!ValidBodyId(id)) {
        KtAddError("Invalid body id %d.", id);
        return;
    }
    if (!growTable(id)) return;
    if (m_model.bodies[id]) {
        KtAddError("Duplicate body id %d.", id);
        return;
    }
    // The pointer stays good because nothing returns between here and the release() into the table
    // below.
    if (id > m_largestBody->id()) m_largestBody = body.get();
    body->finishRead();
    KtStr name = body->name();
    // A name such as "left arm" is stored as "left_arm".
    for (int i = 0; i < name.length(); ++i) {
        if (name[i] == ' ') name.setChar(i, '_');
    }
    body->setName(name);
    m_model.bodies[id] = body.release();
}

// Makes `id` a valid index of the body table. The id must have passed ValidBodyId(), since the cap
// below leaves room only up to KaMaxBodyId.
bool RecordReader::growTable(int id) {
    const int size = m_model.bodies.count();
    if (id < size) return true;
    // At least 50 more entries, and half the table more when it is large,
    // so that rising ids do not copy the table once per body.
    int grown = size + kTableStep;
    // A jump past the step sizes the table from the id: with 50 entries, id 60 gives 100, but id
    // 120 gives 170.
    if (grown <= id) grown = id + kTableStep;
    // From more than 100 entries on, half the size is the larger step: 400 entries grow to 600 and
    // not 450, subject to the cap below.
    if (grown < size + size / 2) grown = size + size / 2;
    // The cap is still above `id`, as an accepted id is at most KaMaxBodyId.
    if (grown > KaMaxBodyId + kTableStep) grown = KaMaxBodyId + kTableStep;
    m_model.bodies.setSize(grown, nullptr);
    // setSize() gives no result that is used here, so the count shows whether the table really
    // grew.
    if (m_model.bodies.count() != grown) {
        KtAddError(kNoMemory);
        return false;
    }
    return true;
}

// Reads one element, then checks its body, its material and its effects in that order, and reports
// only the first check that fails. Both body and material must have been read before the element,
// so the order of records in the file matters.
template <class T>
void RecordReader::readElement(const ElementKind& kind, std::vector<T*>& list, T* element) {
    std::unique_ptr<T> owned(element);
    if (!element->read(m_in)) {
        KtAddError("%s", kind.readFailure);
        return;
    }
    if (!hasBody(element->bodyId)) {
        KtAddError(kind.undefinedBody, element->bodyId);
        return;
    }
    if (!m_materialIds.count(element->materialId)) {
        if (kind.materialWithBody)
            KtAddError(kind.undefinedMaterial, element->bodyId, element->materialId);
        else
            KtAddError(kind.undefinedMaterial, element->materialId);
        return;
    }
    // Adds its own error when it fails, so no message is needed here. For a KaPolygon the
    // non-template overload is the better match.
    if (!checkEffects(*element)) return;
    list.push_back(owned.release());
}

bool RecordReader::checkEffects(const KaPolygon& polygon) {
    for (int i = 0; i < polygon.vertices.count(); ++i) {
        const KaVertexEffects& effects = polygon.vertices[i].effects;
        for (int k = 0; k < effects.count(); ++k) {
            // The cast below is valid only for this type, so the test has to come first.
            if (effects[k]->type != Ka_VertexEffect::kFlex2) continue;
            const int bodyId = static_cast<const KaVertexFlex2Effect*>(effects[k])->bodyId;
            if (!hasBody(bodyId)) {
                KtAddError("Polygon has a flex2 vertex effect that references an undefined body. (%d)",
                           bodyId);
                // Unlike the other failed checks of an element, this one also has the model
                // emptied in finish().
                m_clearAtEnd = true;
                return false;
            }
        }
    }
    return true;
}

// Writes an element of the kind named by m_lastLetter. back() has an element to return, because
// the letter is set only after a record of that kind was added to its list. Comments and other
// letters write nothing and count as success.
bool RecordReader::writeLast(std::ostream& out) const {
    switch (m_lastLetter) {
        case 'X':
            return m_largestBody->write(out);
        case 'M':
            return m_lastMaterial->write(out);
        case 'G':
            return m_lastLightingModel->write(out);
        case 'I':
            return m_lastLight->write(out);
        case 'B':
            return m_model.bones.back()->write(out);
        case 'F':
            return m_model.polygons.back()->write(out);
        case 'P':
            return m_model.texturedPolygons.back()->write(out);
        case 'T':
            return m_model.triangleMeshes.back()->write(out);
        case 't':
            return m_model.texturedTriangleMeshes.back()->write(out);
        case 'f':
            return m_model.flexiblePolygons.back()->write(out);
        case 'm':
            return m_model.muscles.back()->write(out);
        default:
            return true;
    }
}

void RecordReader::reportError() {
    // The very first record failed, so there is nothing to show.
    if (m_lastLetter == 0) {
        KtAddError("Unable to read first object from file.");
        return;
    }
    // What the writer says about the element is not the reader's concern.
    const KtStatus saved = KtGlobalStatus;
    KtGlobalStatus.clear();
    std::ostringstream text;
    (void)writeLast(text);
    // Put back before the append below, which has to extend the reader's own newest error.
    KtGlobalStatus = saved;
    std::string shown = text.str();
    size_t cut = 0;
    // Steps past five line ends. With seven lines, `cut` lands on the start of the sixth and the
    // rest is replaced by the note. With exactly five it equals the size, and with fewer it is
    // npos, so the text stays whole.
    for (int line = 0; line < 5 && cut != std::string::npos; ++line) {
        cut = shown.find('\n', cut);
        if (cut != std::string::npos) ++cut;
    }
    if (cut != std::string::npos && cut < shown.size()) {
        shown.resize(cut);
        shown += "(subsequent lines omitted)\n";
    }
    KtGlobalStatus.appendToNewest("\nThe last successfully read object was:\n%s", shown.c_str());
}

// The body's lists in file order, each grown once.
template <class T>
std::vector<std::vector<T*>> ByBody(const std::vector<T*>& list, int numBodies) {
    // One pass over the list fills a slot for each body id: elements of bodies 2, 0, 2 give slot 0
    // the second, slot 1 nothing and slot 2 the first and third. Every bodyId must be below
    // numBodies, which holds after hasBody() accepted it and the table was cut at the largest id.
    std::vector<std::vector<T*>> byBody(static_cast<size_t>(numBodies));
    for (T* element : list) byBody[static_cast<size_t>(element->bodyId)].push_back(element);
    return byBody;
}

// Turns the flat lists into the bodies' own lists and links the bodies. It also runs after a
// record failed, so it must cope with a model that is only partly read.
void RecordReader::finish() {
    KaGraphicModel& m = m_model;
    // Drops the spare entries: with bodies 0, 1 and 7 the table shrinks from 50 to 8 entries, and
    // 2 to 6 stay null. This has to come before the slots are made, as they take their number from
    // the table.
    m.bodies.setSize(m_largestBody->id() + 1);
    const int n = m.bodies.count();
    m.bones.shrink_to_fit();
    m.polygons.shrink_to_fit();
    m.texturedPolygons.shrink_to_fit();
    m.flexiblePolygons.shrink_to_fit();
    m.triangleMeshes.shrink_to_fit();
    m.texturedTriangleMeshes.shrink_to_fit();
    m.muscles.shrink_to_fit();
    const auto polygons = ByBody(m.polygons, n);
    const auto texturedPolygons = ByBody(m.texturedPolygons, n);
    const auto flexiblePolygons = ByBody(m.flexiblePolygons, n);
    const auto triangleMeshes = ByBody(m.triangleMeshes, n);
    const auto texturedTriangleMeshes = ByBody(m.texturedTriangleMeshes, n);
    // No null test is needed, since readElement() let only bones with an existing body into the
    // list.
    for (KaBone* bone : m.bones) m.bodies[bone->bodyId]->addBone(bone);
    for (int id = 0; id < n; ++id) {
        KaBody* body = m.bodies[id];
        // Ids may have gaps, so an entry can be null; its slots are then empty too.
        if (!body) continue;
        const size_t i = static_cast<size_t>(id);
        if (!polygons[i].empty()) body->appendPolygons(polygons[i]);
        if (!texturedPolygons[i].empty()) body->appendTexturedPolygons(texturedPolygons[i]);
        if (!flexiblePolygons[i].empty()) body->setFlexiblePolygons(flexiblePolygons[i]);
        if (!triangleMeshes[i].empty()) body->appendTriangleMeshes(triangleMeshes[i]);
        if (!texturedTriangleMeshes[i].empty()) body->appendTexturedTriangleMeshes(texturedTriangleMeshes[i]);
    }
    // Done once every body of the file is in the table and its elements are attached.
    m.buildBodyTree();
    // Last, because the steps above still use the bodies and the lists.
    if (m_clearAtEnd) m.clear();
}

// A failed write: the system's reason when the stream itself failed, then
// the message of what was being written.
bool WriteFailure(std::ostream& out, const char* message) {
    if (out.fail()) KtAddSystemError(&KtGlobalStatus, errno ? errno : EIO);
    KtAddError("%s", message);
    // Lets a caller report and fail in one statement.
    return false;
}

// Stops at the first element that fails; the ones before it are already in the stream.
template <class T>
bool WriteAll(std::ostream& out, const std::vector<T*>& list, const char* failure) {
    for (const T* element : list) {
        if (!element->write(out)) return WriteFailure(out, failure);
    }
    return true;
}

template <class T>
bool WriteAll(std::ostream& out, const KtList<T*>& list, const char* failure) {
    // The iterator gives a pointer to the stored pointer, hence the double dereference.
    for (KtListIterator<T*> it(list); !it.atEnd(); it.next()) {
        if (!(*it.data())->write(out)) return WriteFailure(out, failure);
    }
    return true;
}

}  // namespace

// Returns 1 for a supported header and 0 otherwise. `version` may be null and is set only on
// success. The stream is left behind the version number, where the records or sections begin.
int KaReadGraphicModelHeader(std::istream& in, float* version) {
    char line[80];
    // Takes at most 79 characters; a longer first line sets the fail bit and counts as unreadable.
    if (!in.getline(line, sizeof line)) {
        KtAddError("Unable to read from file.");
        return 0;
    }
    // Only the first 22 characters are compared (the size without the closing zero), so text after
    // them, such as a carriage return, does no harm.
    if (std::string(line).compare(0, sizeof kMagic - 1, kMagic) != 0) {
        KtAddError("Invalid datafile type.");
        return 0;
    }
    const char v = KaGraphicModel::readRecordChar(in);
    if (v == 0 && in.fail()) {
        KtAddError("Unable to read version identifier.");
        return 0;
    }
    if (v != 'v') {
        KtAddError("Version identifier not found.");
        return 0;
    }
    double number = 0;
    KtNumberScan(in) >> number;
    if (in.fail()) {
        KtAddError("Unable to read datafile version number.");
        return 0;
    }
    const float read = static_cast<float>(number);
    // Written as a negated range so that a NaN, for which both comparisons are false, is refused
    // too.
    if (!(read >= 1.0f && read <= 2.0f)) {
        KtAddError("Unsupported datafile version %.2f. Application supports versions %.2f through 2f.",
                   number, 1.0);
        return 0;
    }
    if (version) *version = read;
    return 1;
}

int KaCheckGraphicModelFile(const char* path, float* version) {
    KtCompIFStream in;
    in.open(path, &KtGlobalStatus);
    if (!in.is_open() || in.fail()) {
        KtAddError("Unable to open '%s'.", path);
        return 0;
    }
    // Only the header decides the result; how the rest of a compressed file comes through is
    // ignored.
    const int result = KaReadGraphicModelHeader(in, version);
    // A decompressor is read to its end, so that it is not cut off.
    if (in.isCompressed())
        (void)in.finish();
    else
        in.close();
    return result;
}

int KaGraphicModel::readFileHeader(std::istream& in, float* version) {
    return KaReadGraphicModelHeader(in, version);
}

int KaGraphicModel::readFileHeader(const char* path, float* version) {
    return KaCheckGraphicModelFile(path, version);
}

namespace {

// The rest of a version 2.0 file, sectioned text, into a cleared model.
// The conversion only adds to the model and leaves what it built before
// an error, so an error of either step empties the model.
bool ReadSectionedForm(KaGraphicModel& model, std::istream& in, const KtStr& baseDirectory,
                       const KtStr& cacheKey) {
    const KtStatusMark reading;
    {
        // The block frees the model data before the outcome is judged, since the finished model no
        // longer has to share memory with it.
        KaModelData data;
        if (KaReadModelData(data, in, baseDirectory, true, cacheKey)) KaModelDataToModel(data, model);
    }
    if (!reading.errorSince()) return true;
    model.clear();
    return false;
}

}  // namespace

// Empties the model first, so its old content is lost even when the header turns out invalid. A
// version 1.30 file goes to the record reader and a 2.00 file to the sectioned one.
bool KaReadGraphicModel(KaGraphicModel& model, std::istream& in, const KtStr& baseDirectory,
                        const KtStr& cacheKey) {
    model.clear();
    float version = 0;
    if (!KaReadGraphicModelHeader(in, &version)) {
        KtAddError("File is not a valid %s.", kMagic);
        return false;
    }
    // Has to be set after clear() and before the records are read, because readRecord() tests it
    // for textured polygons and meshes.
    model.fileVersion = version;
    if (version < 2.0f) {
        if (readGraphicModelRecords(model, in)) return true;
        model.clear();
        return false;
    }
    return ReadSectionedForm(model, in, baseDirectory, cacheKey);
}

bool KaReadGraphicModel(KaGraphicModel& model, std::istream& in, const KtStr& baseDirectory) {
    return KaReadGraphicModel(model, in, baseDirectory, KtStr());
}

// Expects the header to be read already, fileVersion to be set and the model to be empty. On false
// the model may hold part of the file; clearing it is left to the caller.
bool readGraphicModelRecords(KaGraphicModel& model, std::istream& in) {
    RecordReader reader(model, in);
    return reader.run();
}

bool KaReadGraphicModelFile(KaGraphicModel& model, const char* path) {
    // Only a regular file is opened, as for the includes of the sectioned
    // form: a device or a named pipe would block the reading or never end it.
    if (!KtCheckRegularInput(path, "'%s' is not a regular file.")) return false;
    KtCompIFStream in;
    const KtStatusMark opening;
    in.open(path, &KtGlobalStatus);
    // The opening has already said why it failed; the message below is for a stream that failed
    // without adding an error.
    if (opening.errorSince()) return false;
    if (!in.is_open() || in.fail()) {
        KtAddError("Unable to open '%s'.", path);
        return false;
    }
    bool ok = KaReadGraphicModel(model, in, KaModelFileImageFolder(path), KtStr(path));
    // The decompressor is judged on the whole file, also when what came
    // through read well.
    if (!(ok ? in.finish() : in.close()) && ok) {
        // The model read well but its source did not end well, so it is dropped like any other
        // failed read.
        model.clear();
        ok = false;
    }
    if (!ok) KtAddError("Unable to read '%s'.", path);
    return ok;
}

// Writes the record form, in an order the reader can take back. The first failure ends the
// writing, and what was written before it stays in the stream.
bool KaWriteGraphicModel(const KaGraphicModel& model, std::ostream& out) {
    errno = 0;
    out << kMagic << "\n";
    if (out.fail()) return WriteFailure(out, "Unable to write header id.");
    // With the fixed format set below, two digits give "v1.30". The precision is put back
    // afterwards, but the fixed and left settings stay in force for everything that follows.
    const std::streamsize precision = out.precision(2);
    out.setf(std::ios_base::fixed, std::ios_base::floatfield);
    out.setf(std::ios_base::left, std::ios_base::adjustfield);
    // Does not depend on the model's fileVersion. 1.30 is high enough for every record kind with a
    // version test and below 2.0, so the file is read back as records.
    out << "v" << 1.30 << "\n";
    out.precision(precision);
    if (out.fail()) return WriteFailure(out, "Unable to write header version.");
    // Writes its own message, so only the system's reason is added when the stream failed.
    if (!model.writeBodies(out)) {
        if (out.fail()) KtAddSystemError(&KtGlobalStatus, errno ? errno : EIO);
        return false;
    }
    // Materials come before the elements, as the bodies did above, because readElement() refuses
    // an element whose body or material has not been read yet.
    if (!WriteAll(out, model.materials, "Unable to write material.") ||
        !WriteAll(out, model.lightingModels, "Unable to write lighting model.") ||
        !WriteAll(out, model.lights, "Unable to write light.") ||
        !WriteAll(out, model.bones, "Unable to write bone data.") ||
        !WriteAll(out, model.triangleMeshes, "Unable to write triangle mesh.") ||
        !WriteAll(out, model.texturedTriangleMeshes, "Unable to write textured triangle mesh.") ||
        !WriteAll(out, model.polygons, "Unable to write polygon.") ||
        !WriteAll(out, model.texturedPolygons, "Unable to write textured polygon.") ||
        !WriteAll(out, model.flexiblePolygons, "Unable to write flexible polygon.") ||
        !WriteAll(out, model.muscles, "Unable to write muscle."))
        return false;
    // Brings out write errors of text still in the buffer while they can be reported.
    out.flush();
    if (out.fail()) return WriteFailure(out, "Unable to write graphic model data.");
    return true;
}

bool KaSaveGraphicModelFile(const KaGraphicModel& model, const char* path) {
    return KaSaveModelFileWith(path, [&model](std::ostream& out) { return KaWriteGraphicModel(model, out); });
}

// Saves the sectioned form in one of two ways: with a cache, through complete model data that is
// then saved; without one, converted straight into the file. Either way a failed conversion ends
// with kNoConversion.
bool KaWriteGraphicModelV2(const KaGraphicModel& model, const char* path) {
    if (KaGetModelDataCache()) {
        // The cache keeps the model data, so the whole of it is made.
        const KtStatusMark converting;
        KaModelData data;
        if (!KaModelToModelData(data, model, true) || converting.errorSince()) {
            KtAddError(kNoConversion);
            return false;
        }
        return KaSaveModelDataFile(data, path);
    }
    // Converted as it is written; a conversion that fails leaves no file
    // behind (nothing is opened when that is known at the start).
    if (!KaModelCanBeConverted(model)) {
        KtAddError(kNoConversion);
        return false;
    }
    // Tells a failed conversion from a failed write: the writer is handed it and can set it, and
    // the callback clears it when errors turned up although the text was written.
    bool converted = true;
    const bool saved = KaSaveModelFileOrAbandon(path, [&](std::ostream& out) {
        const KtStatusMark writing;
        const bool written = KaWriteModelAsModelText(model, out, converted, KaModelFileImageFolder(path));
        // The mark also catches a conversion that wrote all its text but added an error on the
        // way; such a file is abandoned as well.
        if (!converted || (written && writing.errorSince())) {
            converted = false;
            return KaSaveWrite::kAbandoned;
        }
        return written ? KaSaveWrite::kWritten : KaSaveWrite::kFailed;
    });
    // Added after the save has ended, so it follows the cause. A plain write failure leaves
    // `converted` true and does not get this message.
    if (!converted) KtAddError(kNoConversion);
    return saved;
}
