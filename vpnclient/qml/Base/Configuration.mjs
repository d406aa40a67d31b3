// How a configuration map of the configurations module is shown: its flag and at most five tags.

export const maximumTags = 5;

// Flags are named by lower-case ISO 3166 code; without a configuration the neutral one is shown.
export function flagSource(configuration) {
    const country = configuration && configuration.country ? String(configuration.country).toLowerCase() : "";
    return "qrc:/flags/" + (country ? country : "undefined") + ".png";
}

export function configurationName(configuration, fallback) {
    return configuration && configuration.name ? configuration.name : fallback;
}

// The tags "tag_0" ... "tag_4" as far as "tags_count" reaches, each { name, color }.
export function tagsOf(configuration) {
    if (!configuration) {
        return [];
    }
    const count = Math.min(Number(configuration.tags_count) || 0, maximumTags);
    const tags = [];
    for (let index = 0; index < count; ++index) {
        const tag = configuration["tag_" + index];
        if (tag && tag.name) {
            tags.push({ name: tag.name, color: tag.color });
        }
    }
    return tags;
}
