// The text dump of a motion. Kept apart from KaMotion.cpp because it needs
// the frames' text form, which lives with the system-variable file code:
// only programs that print motions pull it in.
#include <ostream>

#include "motion/KaMotion.h"
#include "toolkit/core/KtStatus.h"

std::ostream& operator<<(std::ostream& out, const KaMotion& motion) {
    for (int i = 0; i < motion.frames.count(); ++i) {
        motion.frames[i]->writeText(out, &KtGlobalStatus);
        out << "\n";
    }
    return out;
}
