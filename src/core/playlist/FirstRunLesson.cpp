/*
 * Holds one lesson path for the whole process, empty until SetFirstRunLesson replaces it;
 * FirstRunLesson returns a reference to it.
 */
#include "core/playlist/FirstRunLesson.h"

#include <utility>

namespace vorlan {

namespace {

std::string& Lesson() {
    static std::string lesson;
    return lesson;
}

}  // namespace

void SetFirstRunLesson(std::string path) {
    Lesson() = std::move(path);
}

const std::string& FirstRunLesson() {
    return Lesson();
}

}  // namespace vorlan
