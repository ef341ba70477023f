// The shell's table of views: the views compiled with the page's first script, and the others
// loaded the first time they are asked for, their chunk and the libraries they name side by side.

/**
 * @typedef {import("../views/index.js").ViewDefinition} ViewDefinition
 * @typedef {{load: (name: string) => Promise<unknown>, loaded: (name: string) => unknown}} Libraries
 */

class ViewTable {
  /** @type {Map<string, ViewDefinition>} */
  #views = new Map();
  /** @type {Map<string, Promise<ViewDefinition|undefined>>} */
  #chunks = new Map();
  #loaders;
  #needs;
  #libraries;

  /**
   * @param {{first: Readonly<Record<string, ViewDefinition>>,
   *   loaders: Readonly<Record<string, () => Promise<ViewDefinition>>>,
   *   needs: Readonly<Record<string, readonly string[]>>, libraries: Libraries}} options
   *   `needs`: the libraries each view needs before it is built
   */
  constructor({ first, loaders, needs, libraries }) {
    for (const [id, view] of Object.entries(first)) this.#views.set(id, view);
    this.#loaders = loaders;
    this.#needs = needs;
    this.#libraries = libraries;
  }

  /** The view's definition once its chunk is loaded, else undefined. @param {string} id */
  loaded(id) {
    return this.#views.get(id);
  }

  /** The view when it can be built at once (chunk and libraries loaded), else undefined. */
  ready(id) {
    const view = this.#views.get(id);
    if (!view) return undefined;
    return (this.#needs[id] ?? []).every((name) => this.#libraries.loaded(name) !== undefined) ? view : undefined;
  }

  /**
   * The view's definition, its chunk compiled once; undefined for an app without a view or whose
   * chunk cannot be loaded (its section then stays empty; a later call tries again). Its libraries
   * are not loaded.
   * @param {string} id
   * @returns {Promise<ViewDefinition|undefined>}
   */
  chunk(id) {
    const view = this.#views.get(id);
    if (view) return Promise.resolve(view);
    let loading = this.#chunks.get(id);
    if (!loading) {
      const loader = this.#loaders[id];
      loading = (loader ? loader() : Promise.resolve(undefined)).then(
        (definition) => {
          if (definition) this.#views.set(id, definition);
          return definition;
        },
        (error) => {
          console.error(`loading the ${id} view:`, error);
          this.#chunks.delete(id);
          return undefined;
        },
      );
      this.#chunks.set(id, loading);
    }
    return loading;
  }

  /**
   * The view with its libraries loaded, ready to be built. A library that fails to load is
   * reported and the view is built without it, as a missing script always left it.
   * @param {string} id
   * @returns {Promise<ViewDefinition|undefined>}
   */
  async load(id) {
    const libraries = (this.#needs[id] ?? []).map((name) =>
      this.#libraries.load(name).catch((error) => console.error(`the ${id} view's ${name}:`, error)));
    const [view] = await Promise.all([this.chunk(id), ...libraries]);
    return view;
  }
}

export { ViewTable };
