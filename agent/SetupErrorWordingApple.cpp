#include "SetupErrorWording.h"

const SetupErrorWording setupErrorWording = {
    .checkConnection = u"Vérifiez la connexion Internet de ce Mac, puis réessayez.",
    .agentUnavailable =
        u"L’agent ne s’est pas ouvert. Ouvrez de nouveau le fichier téléchargé pour réessayer.",
};
