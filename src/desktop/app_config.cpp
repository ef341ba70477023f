/*
 * Fills the fixed configuration from identity constants and literals, and derives the content
 * security policy from the embedded table's script hashes, so the policy follows the embedded
 * scripts.
 */
#include "app_config.h"

#include "content_policy.h"
#include "core/identity.h"

namespace vone::desktop {

AppConfig generate_context()
{
    AppConfig config;
    config.product_name = core::PRODUCT_NAME;
    config.version = core::APP_VERSION;
    config.identifier = core::APP_IDENTIFIER;
    config.package_name = core::PACKAGE_NAME;
    config.description
        = "Velmarix Suite — Bureautique complète, Messagerie, Éditeur PDF, Photos, Lecteur Vidéo et Outils PC";
    config.authors = "Velmarix <contact@velmarix.fr>";
    config.main_window = WindowSpec { "main", "Velmarix Suite — Bureautique, Messagerie & Multimédia", 1440, 900, 1024, 680 };
    config.assets = &embedded_table();
    // assets must be set first: the policy is built from its script hashes.
    config.content_security_policy = content_security_policy(config.assets->script_hashes);
    // All eight ScopeFolder members, in their declaration order.
    config.asset_scope = { ScopeFolder::Document, ScopeFolder::Download, ScopeFolder::Picture, ScopeFolder::Video,
        ScopeFolder::Music, ScopeFolder::Desktop, ScopeFolder::AppData, ScopeFolder::LocalData };
    return config;
}

} // namespace vone::desktop
