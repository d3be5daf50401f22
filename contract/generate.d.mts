// Types of the generator's functions the UI's Vite configuration calls.
export declare const declarationPath: string;
export declare const defaultTsPath: string;
export declare function generateTs(path?: string): boolean;
