/*
 * Builds the body maps of a skeleton and hands out system variable ids while doing so. One counter
 * and one table of dof groups pass through all the node builds, so ids run on from node to node
 * and a grouped dof met again gets its earlier id. Within a node the ids go to translations and
 * rotations first, then scales, then attributes. Ids follow the visiting order, so reordering a
 * pass renumbers the variables of the motion.
 */
#include "skeleton/KaSkeletonBodyMaps.h"

#include "bodymap/KaUnlockedTransform.h"
#include "toolkit/core/KtStatus.h"

namespace {

const char kLengthDof[] =
    "A bone in the asf file contains the 'l' degree\nof freedom which is currently not supported.";
const char kInvalidType[] = "Invalid transform type.";
const char kUnsupportedType[] = "Unsupported transform type.";

// The node's type constant of the attribute decides its type and whether
// it takes a variable.
void AttributeType(const KaASFNode& node, const KtStr& name, int& type, bool& takesId) {
    KtStr constName = name + ".type";
    const KaASFConst* c = node.findConstant(constName.c_str());
    const KaASFStrConst* text = dynamic_cast<const KaASFStrConst*>(c);
    takesId = false;
    if (!c) {
        // With no type constant at all the attribute counts as a float with a variable.
        type = KaBodyMapAttribute::Float;
        takesId = true;
        return;
    }
    // A constant that is not a string gives an empty word, which matches no row: the attribute
    // ends as Other without a variable, unlike one whose constant is missing.
    KtStr word = text ? text->value : KtStr("");
    if (word.isNull()) word = "";
    struct Row {
        const char* word;
        int type;
        bool takesId;
    };
    static const Row rows[] = {
        {"float", KaBodyMapAttribute::Float, true},     {"int", KaBodyMapAttribute::Int, true},
        {"boolean", KaBodyMapAttribute::Boolean, true}, {"double", KaBodyMapAttribute::Double, false},
        {"string", KaBodyMapAttribute::String, false},  {"timecode", KaBodyMapAttribute::Timecode, false}};
    type = KaBodyMapAttribute::Other;
    for (const Row& r : rows)
        if (word.compareNoCase(r.word) == 0) {
            type = r.type;
            takesId = r.takesId;
            return;
        }
}

// Reports a dof code that no reader stores; true when it was one.
bool ReportBrokenCode(int code) {
    if (code == KaASFDofInvalid) {
        KtAddError(kInvalidType);
        return true;
    }
    if (code == KaASFDofUnsupported) {
        KtAddError(kUnsupportedType);
        return true;
    }
    return false;
}

void AppendTranslation(KaUnlockedBodyMap& map, int& nextId, KtDArray<DOFGroupSV>& groups,
                       const KaASFDofEntry& dof) {
    int id = 0;
    KaAssignDofSysVarId(id, nextId, dof, groups);
    map.appendCopy(KaTranslation(dof.code - KaASFDofTx, id));
}

}  // namespace

void DOFGroupSV::setSysVarId(const KaASFDofEntry& dof, int id) {
    int p = dof.group ? dof.group->indexOf(dof.code) : -1;
    if (p < 0) return;
    // With no ids yet and position 2, the array grows to -1, -1, -1 before the last entry takes
    // the id.
    if (p >= ids.count()) {
        int old = ids.count();
        ids.setSize(p + 1);
        for (int i = old; i <= p; ++i) ids[i] = -1;
    }
    ids[p] = id;
}

void KaAssignDofSysVarId(int& id, int& nextId, const KaASFDofEntry& dof, KtDArray<DOFGroupSV>& groups) {
    // A group that lacks the code has no position to share it by: such an
    // entry gets an id of its own.
    int p = dof.group ? dof.group->indexOf(dof.code) : -1;
    if (p < 0) {
        id = nextId++;
        return;
    }
    for (int i = 0; i < groups.count(); ++i) {
        DOFGroupSV& g = groups[i];
        if (g.group != dof.group) continue;
        // The code was met before in this group: its id is reused and nextId stays put. If a
        // group's rx got id 7, its next rx gets 7 too.
        if (p < g.ids.count() && g.ids[p] != -1) {
            id = g.ids[p];
            return;
        }
        g.setSysVarId(dof, nextId);
        id = nextId++;
        return;
    }
    DOFGroupSV fresh;
    fresh.group = dof.group;
    groups.append(fresh);
    groups[groups.count() - 1].setSysVarId(dof, nextId);
    id = nextId++;
}

// Transforms are appended in the order they are to stand in the map. For dofs tx ty rx rz the
// normal order gives tx ty rz rx; with allDofsReversed the single backward pass gives rz rx ty tx.
void KaBuildBoneBodyMap(KaUnlockedBodyMap& bodyMap, int bodyId, int& nextId, KtDArray<DOFGroupSV>& groups,
                        const KaASFNode& node, bool allDofsReversed, bool withAttributes) {
    bodyMap.bodyId = bodyId;
    const KtDArray<KaASFDofEntry*>& dofs = node.dofs.entries;
    if (!allDofsReversed) {
        for (int i = 0; i < dofs.count(); ++i) {
            const KaASFDofEntry& dof = *dofs[i];
            if (dof.code >= KaASFDofTx && dof.code <= KaASFDofTz)
                AppendTranslation(bodyMap, nextId, groups, dof);
            else
                ReportBrokenCode(dof.code);
        }
    }
    for (int i = dofs.count() - 1; i >= 0; --i) {
        const KaASFDofEntry& dof = *dofs[i];
        if (dof.code >= KaASFDofTx && dof.code <= KaASFDofTz) {
            if (allDofsReversed) AppendTranslation(bodyMap, nextId, groups, dof);
        } else if (dof.code >= KaASFDofRx && dof.code <= KaASFDofRz) {
            int id = 0;
            KaAssignDofSysVarId(id, nextId, dof, groups);
            bodyMap.appendCopy(KaRotation(dof.code - KaASFDofRx, id));
        } else if (dof.code == KaASFDofLength) {
            // Reported only in this pass, which runs for either order; the translation pass skips
            // the code, so the error comes once per entry.
            KtAddError(kLengthDof);
        } else if (allDofsReversed) {
            // The translation pass already reported broken codes.
            ReportBrokenCode(dof.code);
        }
    }
    bodyMap.addUnmappedTransforms();
    // Scales take their ids in list order even when the dofs are reversed, and a fresh one each:
    // dof groups are not consulted here.
    for (int i = 0; i < dofs.count(); ++i) {
        int code = dofs[i]->code;
        if (code >= KaASFDofSx && code <= KaASFDofSz) bodyMap.scaleSysVarIds[code - KaASFDofSx] = nextId++;
    }
    if (!withAttributes) return;
    for (KtListIterator<KaASFAttr*> it(node.attributes); !it.atEnd(); it.next()) {
        const KaASFAttr* attr = *it.data();
        int type = 0;
        bool takesId = false;
        AttributeType(node, attr->name, type, takesId);
        // Id 0 marks an attribute without a variable; it uses up no number, and the skeleton build
        // counts from 1, so no real id collides with it.
        bodyMap.attributes.append(KaBodyMapAttribute(attr->name, takesId ? nextId++ : 0, type));
    }
}

void KaBuildExtBodyMapsFromASF(KaMapping& mapping, const KaASFSkeleton& skeleton, bool withAttributes) {
    int nextId = 1;
    KtDArray<DOFGroupSV> groups;
    for (int r = 0; r < skeleton.roots.count(); ++r) {
        const KaASFRoot* root = skeleton.roots[r];
        {
            KaExtBodyMap map;
            KaBuildBoneBodyMap(map, root->id, nextId, groups, *root, false, withAttributes);
            mapping.addBodyMap(map);
        }
        for (int b = 0; b < skeleton.bones.count(); ++b) {
            const KaASFBone* bone = skeleton.bones[b];
            if (bone->root != root) continue;
            // Such a bone gets no map, whereas a root gets one even when it has nothing to map.
            if (bone->dofs.count() == 0 && bone->attributes.count() == 0) continue;
            KaExtBodyMap map;
            // The header's reversed order applies to bones only; roots are built with false above.
            KaBuildBoneBodyMap(map, bone->id, nextId, groups, *bone, skeleton.header.reverseBoneDofOrder != 0,
                               withAttributes);
            mapping.addBodyMap(map);
        }
    }
    mapping.updateNumSysVars();
    groups.freeElements();
}
