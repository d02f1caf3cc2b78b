// skeleton/KaAMCChannels.h
//
// The channel names that an ASF node gives the values of an AMC node line
// (one per dof, then one per attribute), and the warnings that list the
// nodes a check found wanting. Used by the channel check of by-channel
// motions after reading and by the checks against the skeleton. Only
// KaWarnMissingAttributeValues reports (one warning to the status it is
// given, KtGlobalStatus for null).
#pragma once

#include <map>
#include <set>

#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtStr.h"

class KaASFNode;
class KtStatus;

// Enters the node's channel list under its name ("root" when it has none)
// unless that key is present: "tx" ... "sz" for dof codes 1 to 10 in dof-list
// order (other codes skipped), then the attribute names in order.
void KaAddASFNodeChannels(std::map<KtStr, KtDArray<KtStr>>& table, const KaASFNode& node);
// "The following roots/bones do not specify expected %s values for one or
// more attributes: " and the names in set order, separated by " ".
void KaWarnMissingAttributeValues(const std::set<KtStr>& nodes, const char* typeName,
                                  KtStatus* status = nullptr);
// The names in set order, separated by " ".
KtStr KaJoinNames(const std::set<KtStr>& names);
