/*
 * Registers a reducer with the shared detect store by handing it a shared pointer to itself, so
 * the reducer must already be owned by one.
 */
#include "app/baselib/KelvoActionReducer.h"

#include "app/baselib/KelvoDetectStore.h"

void KelvoActionReducer::registForUrl(std::string_view url, std::string_view scope)
{
    KelvoDetectStore::store().registReducer(sharedAs<KelvoActionReducer>(), url, scope);
}
