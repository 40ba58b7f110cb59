#include "SetupErrorWording.h"

const SetupErrorWording setupErrorWording = {
    .checkConnection = u"Vérifiez la connexion Internet de cet ordinateur, puis réessayez.",
    .agentUnavailable =
        u"L’agent ne s’est pas ouvert. Réinstallez le paquet de ce programme, puis réessayez.",
};
