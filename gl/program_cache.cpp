/*
 * Keeps the cache's vector ordered by use, so recency is positional: Find moves a hit to the back
 * and Insert evicts from the front.
 */
#include "gl/program_cache.h"

#include <glbinding/gl33core/gl.h>

#include <algorithm>

using namespace gl33core;

namespace AESDK_OpenGL {

GLuint ProgramCache::Find(const std::string& key) {
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&key](const auto& entry) { return entry.first == key; });
    if (found == entries_.end()) {
        return 0;
    }
    // Rotating moves the found entry to the back and shifts the later ones forward one place; e.g.
    // keys A, B, C with B found become A, C, B.
    std::rotate(found, found + 1, entries_.end());
    return entries_.back().second;
}

void ProgramCache::Insert(const std::string& key, GLuint program) {
    if (entries_.size() >= Capacity) {
        glDeleteProgram(entries_.front().second);
        entries_.erase(entries_.begin());
    }
    entries_.emplace_back(key, program);
}

void ProgramCache::Clear() {
    for (const auto& entry : entries_) {
        glDeleteProgram(entry.second);
    }
    entries_.clear();
}

}  // namespace AESDK_OpenGL
