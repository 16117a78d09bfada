/*
 * One build-time macro decides for both functions whether the code comes from a module or is
 * linked in.
 */
#include "app/local_call.h"

#ifdef KIVORA_LOCAL_CALL_MODULE_NAME
#include "storage/program_module.h"
#endif

namespace kivora {

const LocalCall* TheLocalCall()
{
#ifdef KIVORA_LOCAL_CALL_MODULE_NAME
    // The first result is kept, null included: a failed load is not tried again.
    static const LocalCall* const code = storage::ProgramModuleCode<LocalCall>(
        QStringLiteral(KIVORA_LOCAL_CALL_MODULE_NAME), "kivora_local_call");
    return code;
#else
    return &LocalCallCode();
#endif
}

bool LocalCallLoadsLate()
{
#ifdef KIVORA_LOCAL_CALL_MODULE_NAME
    return true;
#else
    return false;
#endif
}

} // namespace kivora
